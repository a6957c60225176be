// An output file written so that a failure or an interruption never leaves it half written,
// and so that writing it never changes what its name stands for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dnasuite {

// The step at which writing an output file failed.
enum class TOutputStep : std::uint8_t {
  Open,       // the name itself: a loop of links, a folder, a file that may not be written, a
              // device that does not open
  Temporary,  // the temporary file beside the output could not be created
  Write,      // the text could not be written
  Finish,     // the text could not be completed on disk (flushed, closed), or the output that
              // keeps its inode could not be opened to take it
  Rename,     // the temporary file could not be put in place under the output's name
};

// Writing an output file failed: the step, the errno, and where the whole text is kept when
// the output itself may have been cut short (else empty).
class TOutputFileError : public std::runtime_error {
 public:
  TOutputFileError(TOutputStep step, int error, std::string keptCopy = {});
  TOutputStep Step() const { return FStep; }
  int Error() const { return FError; }
  const std::string& KeptCopy() const { return FKeptCopy; }

 private:
  TOutputStep FStep;
  int FError;
  std::string FKeptCopy;
};

// An output file named by the user, written as a stream: Write() as often as needed, then
// Commit(). Where the text goes depends on what the name leads to, its links followed hop by
// hop (a dangling link leads to the file it would create):
//   - a descriptor of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N, ...): written
//     through that descriptor, at its offset and in the mode it was opened with, so an
//     appended log keeps its lines;
//   - a device, a pipe or a socket: opened and written in place;
//   - a regular file, or none yet: a temporary file ".<name>.<program>-XXXXXX" in the same
//     folder takes the text, gets the old file's mode (or the mode any new file would get),
//     is flushed to disk and renamed over the name at Commit(), so the old file stays whole
//     until the new one is complete. A file with other hard links, or of another owner or
//     group, would lose them to the rename: it is written in place once the whole text is
//     safe in the temporary file, which stays (KeptCopy()) if that write fails part way.
// A folder, and an existing file that may not be written, are refused. Destroyed before
// Commit(), the object removes its temporary file and leaves the output as it was.
class TOutputFile {
 public:
  // Opens name for writing; program names the temporary file. Throws TOutputFileError.
  TOutputFile(const std::string& name, std::string_view program);
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  ~TOutputFile();

  // Writes all of text. Throws TOutputFileError (step Write).
  void Write(std::string_view text);
  // Completes the output as above. Throws TOutputFileError; the temporary file is gone then,
  // unless KeptCopy() names it. A second call does nothing.
  void Commit();

  // The text goes through a descriptor this process already writes (a caller writing the same
  // descriptor through a stream flushes the stream first, so the two keep their order).
  bool ThroughDescriptor() const { return FKind == TKind::Descriptor; }
  // The text goes to a temporary file renamed into place by Commit().
  bool Replaces() const { return FKind == TKind::Replace; }
  // The temporary file, while there is one.
  const std::string& TemporaryPath() const { return FTemporary; }

 private:
  enum class TKind : std::uint8_t { Descriptor, InPlace, Replace };

  void Discard() noexcept;
  void WriteInPlace();

  TKind FKind = TKind::InPlace;
  std::string FPath;       // where the links lead
  std::string FTemporary;  // while a temporary file exists
  int FSlot = -1;          // its entry among the files an interruption removes
  int FHandle = -1;        // the descriptor written
  bool FOwned = false;     // FHandle is this object's to close
  bool FCommitted = false;
  // The file replaced, when it exists.
  bool FExisted = false;
  nlink_t FLinks = 0;
  uid_t FOwner = 0;
  gid_t FGroup = 0;
};

// Handlers of SIGINT, SIGTERM and SIGHUP that remove the temporary files of the TOutputFile
// objects not yet committed, then end the process by the same signal (a shell sees exit
// status 128 + its number: 130, 143, 129). A signal that is ignored when this is called (a
// job started in the background, nohup) stays ignored. Call once, early in main.
void RemoveTemporariesOnInterrupt();

}  // namespace dnasuite
