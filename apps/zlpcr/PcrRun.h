// A zlpcr run: the targets searched for every assay's primers, the products paired up and
// described, their text handed to the output in assay order, then target order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Assays.h"
#include "OligoSites.h"
#include "PcrOptions.h"
#include "ProductsOut.h"
#include "Products.h"
#include "concurrency/OrderedStage.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

// The run. An assay's text from every target but the last is held until the last is searched
// (its rows come before those of the next assay); the last target's rows go out as they are
// made, each assay's after what it held, so a run on one chromosome holds no text at all.
// A long target is searched by all the threads at once, and its products are paired and
// described by them too, a few assays a piece. Short records with more to come (a database
// of genes) are each searched and described whole by one thread while the others take the
// records after it (see SearchedWhole); their texts come back in record order.
class TPcrRun {
 public:
  TPcrRun(const TPcrOptions& options, std::vector<TAssay> assays, std::unique_ptr<TOligoMismatch> model,
          TProductsOut& out, std::ostream& err);
  TPcrRun(const TPcrRun&) = delete;
  TPcrRun& operator=(const TPcrRun&) = delete;
  ~TPcrRun();

  // Reads and searches every record of the file at path, lastFile when no target file comes
  // after it; false when some could not be read (said on err).
  bool SearchFile(const std::string& path, bool lastFile);
  // Hands every text still held to the output, after the header of the format.
  void Finish();
  // The names of the assays with no product on any target.
  std::vector<std::string> WithoutProduct() const;

 private:
  using TSites = std::vector<TOligoSites>;
  // An assay's oligos as indexes into the primer and probe searches.
  struct TAssayOligos {
    std::size_t Forward = 0;
    std::size_t Reverse = 0;
    std::optional<std::size_t> Probe;
  };
  // A record searched by one thread, and the text of each assay with products on it.
  struct TRecordWork {
    TTarget Target;
    std::vector<std::pair<std::size_t, std::string>> Texts;
  };

  // The target by all the threads; last: the run's last target.
  void SearchShared(const TTarget& target, bool last);
  // The same on the calling thread alone: each assay in turn.
  void SearchInTurn(const TTarget& target, bool last);
  // The record by one thread (of slot), beside the others.
  void SearchAlone(TRecordWork& work, std::size_t slot) const;
  void Queue(const TTarget& loaded);
  void Drain();
  TRecordWork& Pending(std::size_t item);
  void HandBackRecord(const std::exception_ptr& error);
  // Assay a's products on a target with primerSites.
  std::vector<TProduct> Products(std::size_t a, const TSites& primerSites) const;
  // Appends the rows (or records) of assay a's products to text; probeSites is needed when
  // the assay has a probe.
  void AppendAssay(std::size_t a, const TTarget& target, const TSites& primerSites, const TSites* probeSites,
                   std::span<const TProduct> products, TOligoMismatch& model, std::string& text,
                   std::string& bases) const;
  // Assay a's rows from a target: held, or with last written after what was held.
  void Take(std::size_t a, std::string_view rows, bool last);
  void WriteHeader();

  const TPcrOptions& FOptions;
  std::vector<TAssay> FAssays;
  TProductsOut& FOut;
  std::ostream& FErr;
  std::size_t FThreads = 1;
  std::vector<TAssayOligos> FOligos;
  std::optional<TOligoSearch> FPrimers;
  std::optional<TOligoSearch> FProbes;
  TProductRules FRules;
  std::vector<std::unique_ptr<TOligoMismatch>> FModels;  // one per thread slot: the run's, then copies
  std::vector<std::string> FTexts;  // each assay's rows or records held
  std::vector<bool> FFound;
  bool FHeaderWritten = false;
  // The records handed to the queue and not yet taken back, in order.
  std::mutex FPendingLock;
  std::deque<std::unique_ptr<TRecordWork>> FPending;
  std::size_t FFirstPending = 0;  // the item number of the first of them
  std::vector<std::unique_ptr<TRecordWork>> FSpare;  // taken back, their room to be filled again
  std::int64_t FWaitingBases = 0;
  std::size_t FWindow = 0;
  std::int64_t FBasesWindow = 0;
  // Each queued record one item of one piece. Last: its threads stop before the rest goes.
  std::optional<TOrderedStage<std::exception_ptr>> FQueue;
};

}  // namespace dnasuite
