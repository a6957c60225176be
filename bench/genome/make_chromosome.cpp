// Writes a synthetic chromosome for the genome benchmark, deterministically from a seed.
//
// The background is an order-5 Markov chain trained on a real genome (both strands), so the
// word statistics resemble real DNA without copying it. About 60 repeat families (ancestors
// of 150-400 bases) are inserted at random places on either strand, each copy diverged from
// its ancestor by 5-20 % substitutions, and short tandem repeats (units of 1-6 bases, 10-60
// copies) are sprinkled over it. Written as one FASTA record, 60 bases a line.
//
// usage: make_chromosome TRAINING.fa LENGTH SEED OUT.fa
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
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

std::string reverse_complement(const std::string& s)
{
    std::string r(s.rbegin(), s.rend());
    for (char& c : r) {
        c = kBases[3 - code(c)];
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: make_chromosome TRAINING.fa LENGTH SEED OUT.fa\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const auto length = static_cast<std::size_t>(std::stoull(argv[2]));
    std::mt19937_64 rng(std::stoull(argv[3]));

    // Training: counts of each base after each 5-base context, on both strands.
    std::string training;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '>') {
            training += line;
        }
    }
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
    // Cumulative thresholds scaled to 2^32 for a fast draw.
    std::vector<std::array<std::uint64_t, 3>> cut(kContexts);
    for (std::uint32_t c = 0; c < kContexts; ++c) {
        const auto& n = counts[c];
        const double total = static_cast<double>(n[0] + n[1] + n[2] + n[3]);
        double acc = 0;
        for (int b = 0; b < 3; ++b) {
            acc += static_cast<double>(n[static_cast<std::size_t>(b)]);
            cut[c][static_cast<std::size_t>(b)] = static_cast<std::uint64_t>(acc / total * 4294967296.0);
        }
    }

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

    auto uniform = [&](std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
    };
    auto diverge = [&](std::string s, double rate) {
        std::bernoulli_distribution hit(rate);
        for (char& c : s) {
            if (hit(rng)) {
                c = kBases[(code(c) + static_cast<int>(uniform(1, 3))) % 4];
            }
        }
        return s;
    };

    // Repeat families: together about 8 % of the chromosome, copies overwrite the background.
    constexpr int kFamilies = 60;
    std::vector<std::string> families;
    for (int f = 0; f < kFamilies; ++f) {
        std::string a(uniform(150, 400), 'A');
        for (char& c : a) {
            c = kBases[uniform(0, 3)];
        }
        families.push_back(std::move(a));
    }
    const std::size_t repeat_bases = length / 12;
    for (std::size_t done = 0; done < repeat_bases;) {
        const std::string& a = families[uniform(0, kFamilies - 1)];
        std::string copy = diverge(a, 0.05 + 0.15 * std::uniform_real_distribution<double>(0, 1)(rng));
        if (uniform(0, 1) == 1) {
            copy = reverse_complement(copy);
        }
        if (copy.size() >= length) {
            break;
        }
        const std::size_t at = uniform(0, length - copy.size());
        std::copy(copy.begin(), copy.end(), chrom.begin() + static_cast<std::ptrdiff_t>(at));
        done += copy.size();
    }
    // Short tandem repeats: about 1 % of the chromosome.
    for (std::size_t done = 0; done < length / 100;) {
        std::string unit(uniform(1, 6), 'A');
        for (char& c : unit) {
            c = kBases[uniform(0, 3)];
        }
        std::string run;
        for (std::size_t k = uniform(10, 60); k > 0; --k) {
            run += unit;
        }
        if (run.size() >= length) {
            break;
        }
        const std::size_t at = uniform(0, length - run.size());
        std::copy(run.begin(), run.end(), chrom.begin() + static_cast<std::ptrdiff_t>(at));
        done += run.size();
    }

    std::ofstream out(argv[4], std::ios::binary);
    out << ">synthetic_chromosome length=" << length << " seed=" << argv[3] << "\n";
    for (std::size_t i = 0; i < length; i += 60) {
        out.write(chrom.data() + i, static_cast<std::streamsize>(std::min<std::size_t>(60, length - i)));
        out.put('\n');
    }
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[4] << "\n";
        return 1;
    }
    return 0;
}
