#include "SearchStage.h"

#include <memory>
#include <utility>

#include "search/Method.h"

namespace dnasuite {

void TSearchStage::Search(TTarget& target, bool fullRecord, bool moreTargets) {
  if (FQueueable && fullRecord && SearchedWhole(target.Length(), FProbes.size(), moreTargets, FSettings)) {
    QueueTarget(target);
    return;
  }
  Drain();
  SearchOneTarget(target);
}

void TSearchStage::Pass() {
  Drain();
  FWriter.PassTarget();
}

void TSearchStage::Fault(const std::string& console, std::string_view message, const std::string& path,
                         std::string_view reason) {
  Drain();
  FWriter.ReportFault(console, message, path, reason);
}

void TSearchStage::Drain() {
  if (FQueue) FQueue->Finish();
}

// The target by itself: its block and its search.
void TSearchStage::SearchOneTarget(const TTarget& target) {
  const TBlockSpan block = FWriter.OpenBlock(target.Number, target.Name, target.Length(), target.Source);
  SearchTarget(target, FModel, FProbes, FSettings, FIndex.Get(), FWrite, FPrepare);
  FWriter.CloseBlock(block);
}

void TSearchStage::QueueTarget(TTarget& loaded) {
  if (!FQueue)
    FQueue.emplace(FModel, FProbes, FSettings, FIndex.Get(), FPrepare, FWriteQueued, FSettings.Threads);
  std::unique_ptr<TQueuedTarget> entry = FQueue->Take();
  entry->Number = loaded.Number;
  entry->Name = loaded.Name;
  entry->Source = loaded.Source;
  entry->WithText = loaded.WithText;
  // The bases are copied into the room of a target written before: the loader's room stays
  // with the loader, reserved for the whole file, so that a long record after the short ones
  // is read without growing it, and the queue holds the room of a few short records only.
  entry->Packed.Append(loaded.Packed);
  entry->Text = loaded.Text;
  FQueue->Add(std::move(entry));
}

void TSearchStage::WriteQueued(TQueuedTarget& target) {
  const TBlockSpan block = FWriter.OpenBlock(target.Number, target.Name, target.Length(), target.Source);
  for (const auto& [k, outcome] : target.Outcomes) FWriter.Write(k, outcome);
  FWriter.CloseBlock(block);
}

}  // namespace dnasuite
