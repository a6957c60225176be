// Writes a synthetic chromosome for the genome benchmark, deterministically from a seed.
//
// The background is an order-5 Markov chain trained on a real genome (both strands), so the
// word statistics resemble real DNA without copying it. About 60 repeat families (ancestors
// of 150-400 bases) are inserted at random places on either strand, each copy diverged from
// its ancestor by 5-20 % substitutions, and short tandem repeats (units of 1-6 bases, 10-60
// copies) are sprinkled over it. Written as one FASTA record, 60 bases a line.
//
// With --records, a whole genome: one record for each line "NAME LENGTH SEED" of LIST, each
// with its own background and repeat copies drawn from its own seed, all sharing the repeat
// families drawn from SEED (as a genome's chromosomes share their interspersed repeats).
// The records are written one after another and only one is held at a time, so memory stays
// near the longest record's length whatever the genome's.
//
// usage: make_chromosome TRAINING.fa LENGTH SEED OUT.fa
//        make_chromosome TRAINING.fa --records LIST SEED OUT.fa
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

int code(char c)
{
    switch (c) {
    case 'A': case 'a': return 0;
    case 'C': case 'c': return 1;
    case 'G': case 'g': return 2;
    case 'T': case 't': return 3;
    default: return -1;
    }
}

constexpr char kBases[] = "ACGT";
constexpr int kOrder = 5;
constexpr std::uint32_t kContexts = 1U << (2 * kOrder);
constexpr int kFamilies = 60;

using Rng = std::mt19937_64;
// Cumulative thresholds, scaled to 2^32, of the next base after each 5-base context.
using Cuts = std::vector<std::array<std::uint64_t, 3>>;

std::string reverse_complement(const std::string& s)
{
    std::string r(s.rbegin(), s.rend());
    for (char& c : r) {
        c = kBases[3 - code(c)];
    }
    return r;
}

std::size_t uniform(Rng& rng, std::size_t lo, std::size_t hi)
{
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
}

// Counts of each base after each 5-base context, on both strands, as draw thresholds.
Cuts train(const std::string& training)
{
    std::vector<std::array<std::uint64_t, 4>> counts(kContexts, {1, 1, 1, 1});
    for (const std::string& s : {training, reverse_complement(training)}) {
        std::uint32_t ctx = 0;
        int valid = 0;
        for (char c : s) {
            const int b = code(c);
            if (b < 0) {
                valid = 0;
                continue;
            }
            if (valid >= kOrder) {
                ++counts[ctx][static_cast<std::size_t>(b)];
            }
            ctx = ((ctx << 2) | static_cast<std::uint32_t>(b)) & (kContexts - 1);
            ++valid;
        }
    }
    Cuts cut(kContexts);
    for (std::uint32_t c = 0; c < kContexts; ++c) {
        const auto& n = counts[c];
        const double total = static_cast<double>(n[0] + n[1] + n[2] + n[3]);
        double acc = 0;
        for (int b = 0; b < 3; ++b) {
            acc += static_cast<double>(n[static_cast<std::size_t>(b)]);
            cut[c][static_cast<std::size_t>(b)] = static_cast<std::uint64_t>(acc / total * 4294967296.0);
        }
    }
    return cut;
}

std::string background(std::size_t length, Rng& rng, const Cuts& cut)
{
    std::string chrom(length, 'A');
    std::uint32_t ctx = 0;
    std::uint64_t pool = 0;
    int left = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (left == 0) {
            pool = rng();
            left = 2;
        }
        const std::uint64_t r = pool & 0xFFFFFFFFU;
        pool >>= 32;
        --left;
        const auto& t = cut[ctx];
        const std::uint32_t b = r < t[0] ? 0U : r < t[1] ? 1U : r < t[2] ? 2U : 3U;
        chrom[i] = kBases[b];
        ctx = ((ctx << 2) | b) & (kContexts - 1);
    }
    return chrom;
}

std::vector<std::string> draw_families(Rng& rng)
{
    std::vector<std::string> families;
    for (int f = 0; f < kFamilies; ++f) {
        std::string a(uniform(rng, 150, 400), 'A');
        for (char& c : a) {
            c = kBases[uniform(rng, 0, 3)];
        }
        families.push_back(std::move(a));
    }
    return families;
}

std::string diverge(std::string s, double rate, Rng& rng)
{
    std::bernoulli_distribution hit(rate);
    for (char& c : s) {
        if (hit(rng)) {
            c = kBases[(code(c) + static_cast<int>(uniform(rng, 1, 3))) % 4];
        }
    }
    return s;
}

// Repeat family copies, together about 8 % of the sequence, then short tandem repeats, about
// 1 %; both overwrite the background.
void insert_repeats(std::string& chrom, Rng& rng, const std::vector<std::string>& families)
{
    const std::size_t length = chrom.size();
    const std::size_t repeat_bases = length / 12;
    for (std::size_t done = 0; done < repeat_bases;) {
        const std::string& a = families[uniform(rng, 0, families.size() - 1)];
        std::string copy = diverge(a, 0.05 + 0.15 * std::uniform_real_distribution<double>(0, 1)(rng), rng);
        if (uniform(rng, 0, 1) == 1) {
            copy = reverse_complement(copy);
        }
        if (copy.size() >= length) {
            break;
        }
        const std::size_t at = uniform(rng, 0, length - copy.size());
        std::copy(copy.begin(), copy.end(), chrom.begin() + static_cast<std::ptrdiff_t>(at));
        done += copy.size();
    }
    for (std::size_t done = 0; done < length / 100;) {
        std::string unit(uniform(rng, 1, 6), 'A');
        for (char& c : unit) {
            c = kBases[uniform(rng, 0, 3)];
        }
        std::string run;
        for (std::size_t k = uniform(rng, 10, 60); k > 0; --k) {
            run += unit;
        }
        if (run.size() >= length) {
            break;
        }
        const std::size_t at = uniform(rng, 0, length - run.size());
        std::copy(run.begin(), run.end(), chrom.begin() + static_cast<std::ptrdiff_t>(at));
        done += run.size();
    }
}

void write_record(std::ofstream& out, const std::string& title, const std::string& chrom)
{
    out << '>' << title << "\n";
    for (std::size_t i = 0; i < chrom.size(); i += 60) {
        out.write(chrom.data() + i, static_cast<std::streamsize>(std::min<std::size_t>(60, chrom.size() - i)));
        out.put('\n');
    }
}

struct Record {
    std::string name;
    std::size_t length = 0;
    std::uint64_t seed = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const bool records = argc == 6 && std::string(argv[2]) == "--records";
    if (argc != 5 && !records) {
        std::cerr << "usage: make_chromosome TRAINING.fa LENGTH SEED OUT.fa\n"
                     "       make_chromosome TRAINING.fa --records LIST SEED OUT.fa\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string training;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '>') {
            training += line;
        }
    }
    const Cuts cut = train(training);
    const char* out_path = argv[records ? 5 : 4];
    std::ofstream out(out_path, std::ios::binary);

    if (!records) {
        const auto length = static_cast<std::size_t>(std::stoull(argv[2]));
        Rng rng(std::stoull(argv[3]));
        std::string chrom = background(length, rng, cut);
        insert_repeats(chrom, rng, draw_families(rng));
        write_record(out, "synthetic_chromosome length=" + std::to_string(length) + " seed=" + argv[3], chrom);
    } else {
        std::ifstream list(argv[3]);
        if (!list) {
            std::cerr << "cannot read " << argv[3] << "\n";
            return 1;
        }
        std::vector<Record> wanted;
        for (std::string line; std::getline(list, line);) {
            std::istringstream fields(line);
            Record r;
            if (fields >> r.name >> r.length >> r.seed && r.length > 0) {
                wanted.push_back(r);
            } else if (line.find_first_not_of(" \t\r") != std::string::npos) {
                std::cerr << argv[3] << ": not a line \"NAME LENGTH SEED\": " << line << "\n";
                return 1;
            }
        }
        Rng family_rng(std::stoull(argv[4]));
        const std::vector<std::string> families = draw_families(family_rng);
        for (const Record& r : wanted) {
            Rng rng(r.seed);
            std::string chrom = background(r.length, rng, cut);
            insert_repeats(chrom, rng, families);
            write_record(out, r.name + " length=" + std::to_string(r.length) + " seed=" + std::to_string(r.seed),
                         chrom);
            if (!out) {
                break;
            }
        }
    }
    out.close();
    if (!out) {
        std::cerr << "cannot write " << out_path << "\n";
        return 1;
    }
    return 0;
}
