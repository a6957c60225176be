#include "textutil/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "textutil/FileLinks.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
constexpr std::size_t kLongestName = 255;  // of a file in a folder, on the usual file systems

// The signals after which no temporary file may stay behind.
constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files not yet renamed into place, as the signal handler finds them: fixed,
// preallocated entries, since a handler may neither allocate nor take a lock. An entry is
// claimed (kFilling), gets its path, then is published (kHeld).
constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kHeld = 2;
constexpr std::size_t kTemporarySlots = 16;
constexpr std::size_t kPathRoom = 4096;  // the longest path a system call takes, its NUL included
struct TTemporarySlot {
  std::atomic<int> State{kFree};
  char Path[kPathRoom];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the entries");
TTemporarySlot TemporarySlots[kTemporarySlots];

// The entry of a temporary file just created; -1 when all are taken or the path is too long
// (the file is then only removed by the object, not after an interruption).
int HoldTemporary(const std::string& path) {
  if (path.size() >= kPathRoom) return -1;
  for (std::size_t k = 0; k < kTemporarySlots; ++k) {
    TTemporarySlot& slot = TemporarySlots[k];
    int expected = kFree;
    if (!slot.State.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slot.Path, path.c_str(), path.size() + 1);
    slot.State.store(kHeld);
    return static_cast<int>(k);
  }
  return -1;
}

void ReleaseTemporary(int& slot) {
  if (slot >= 0) TemporarySlots[static_cast<std::size_t>(slot)].State.store(kFree);
  slot = -1;
}

// Holds the interruptions back while a temporary file is created or renamed and its entry
// changed, so that no handler finds the file and its entry apart.
class TInterruptionsHeld {
 public:
  TInterruptionsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterruptions) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &FPrevious);
  }
  TInterruptionsHeld(const TInterruptionsHeld&) = delete;
  TInterruptionsHeld& operator=(const TInterruptionsHeld&) = delete;
  ~TInterruptionsHeld() { pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }

 private:
  sigset_t FPrevious;
};

// Async-signal-safe calls only. The process then ends by the signal itself, as it would have
// without the handler: a shell running it in a loop or a script sees the interruption and stops.
void RemoveTemporariesAndStop(int signal) {
  for (TTemporarySlot& slot : TemporarySlots)
    if (slot.State.load() == kHeld) ::unlink(slot.Path);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

[[noreturn]] void Fail(TOutputStep step, int error) { throw TOutputFileError(step, error); }

// The descriptor of this process that a path names: /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N or /proc/<own pid>/fd/N.
std::optional<int> DescriptorNamed(const std::filesystem::path& path) {
  const std::string text = path.lexically_normal().string();
  if (text == "/dev/stdin") return 0;
  if (text == "/dev/stdout") return 1;
  if (text == "/dev/stderr") return 2;
  const std::string ownProc = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(ownProc)}) {
    if (text.compare(0, folder.size(), folder) != 0) continue;
    const std::string_view digits = std::string_view(text).substr(folder.size());
    int fd = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() && digits[0] != '-') return fd;
  }
  return std::nullopt;
}

// Where an output name leads: one of this process's descriptors, or the path reached by
// following its links hop by hop, which need not exist yet.
struct TDestination {
  std::optional<int> Descriptor;
  std::string Path;
};

TDestination DestinationOf(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path = fs::absolute(name, ec);
  if (ec) Fail(TOutputStep::Open, ec.value());
  std::optional<int> descriptor;
  const fs::path end = FollowLinks(std::move(path), ec, [&descriptor](const fs::path& hop) {
    descriptor = DescriptorNamed(hop);
    return descriptor.has_value();
  });
  if (ec) Fail(TOutputStep::Open, ec.value());
  return {descriptor, end.string()};
}

// Copies what remains of from to to; 0, or the errno of the failure.
int CopyRest(int from, int to) {
  std::string block(kCopyBlock, '\0');
  for (;;) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (const int error = WriteAll(to, std::string_view(block.data(), static_cast<std::size_t>(got))); error != 0)
      return error;
  }
}

}  // namespace

TOutputFileError::TOutputFileError(TOutputStep step, int error, std::string keptCopy)
    : std::runtime_error(std::strerror(error)), FStep(step), FError(error), FKeptCopy(std::move(keptCopy)) {}

TOutputFile::TOutputFile(const std::string& name, std::string_view program) {
  const TDestination destination = DestinationOf(name);
  FPath = destination.Path;
  if (destination.Descriptor) {
    FKind = TKind::Descriptor;
    FHandle = *destination.Descriptor;
    return;
  }
  struct stat info {};
  FExisted = ::stat(FPath.c_str(), &info) == 0;
  if (!FExisted && errno != ENOENT) Fail(TOutputStep::Open, errno);
  if (FExisted && S_ISDIR(info.st_mode)) Fail(TOutputStep::Open, EISDIR);
  if (FExisted && !S_ISREG(info.st_mode)) {
    // Renaming a file over a device or a pipe would replace the node instead of writing to it.
    FHandle = ::open(FPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (FHandle < 0) Fail(TOutputStep::Open, errno);
    FOwned = true;
    FKind = TKind::InPlace;
    return;
  }
  // A write-protected file stays as it is, as it would if opened for writing.
  if (FExisted && ::access(FPath.c_str(), W_OK) != 0) Fail(TOutputStep::Open, errno);
  FKind = TKind::Replace;
  FLinks = info.st_nlink;
  FOwner = info.st_uid;
  FGroup = info.st_gid;

  const std::filesystem::path path(FPath);
  // The name is cut where the temporary's would pass the longest name a folder takes.
  std::string suffix(1, '.');
  suffix.append(program).append("-XXXXXX");
  const std::string fileName = path.filename().string();
  std::string leaf(1, '.');
  leaf.append(fileName, 0, kLongestName > suffix.size() + 1 ? kLongestName - suffix.size() - 1 : 0).append(suffix);
  std::string temporary = (path.parent_path() / leaf).string();
  {
    const TInterruptionsHeld held;
    FHandle = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (FHandle < 0) Fail(TOutputStep::Temporary, errno);
    FOwned = true;
    FTemporary = std::move(temporary);
    FSlot = HoldTemporary(FTemporary);
  }
  mode_t mode = info.st_mode & 07777;
  if (!FExisted) {
    // mkostemp makes the file private; a new output gets what any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(FHandle, mode) != 0) {
    const int error = errno;
    Discard();
    Fail(TOutputStep::Temporary, error);
  }
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Discard() noexcept {
  if (FOwned && FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  FOwned = false;
  if (!FTemporary.empty()) {
    ::unlink(FTemporary.c_str());
    ReleaseTemporary(FSlot);
    FTemporary.clear();
  }
}

void TOutputFile::Write(std::string_view text) {
  if (FHandle < 0) Fail(TOutputStep::Write, EBADF);
  if (const int error = WriteAll(FHandle, text); error != 0) Fail(TOutputStep::Write, error);
}

void TOutputFile::Commit() {
  if (FCommitted) return;
  if (FKind == TKind::Descriptor) {
    FCommitted = true;
    return;
  }
  if (FHandle < 0) Fail(TOutputStep::Finish, EBADF);  // a commit that failed before
  const int handle = std::exchange(FHandle, -1);
  FOwned = false;
  if (FKind == TKind::InPlace) {
    // Some devices and file systems report a failed write only when the file is closed.
    if (::close(handle) != 0) Fail(TOutputStep::Finish, errno);
    FCommitted = true;
    return;
  }
  // An output that replaces a file is flushed to disk before the rename, so a crash leaves the
  // old file or the whole new one. A new output replaces nothing a crash could lose, and the
  // flush costs about a second and a half per gigabyte of results: it is left to the system.
  int error = FExisted && ::fsync(handle) != 0 && errno != EINVAL ? errno : 0;
  // Renaming would give the output a new inode with this process's owner: other names of a
  // hard-linked file would keep the old text, and a file of another owner or group would
  // change hands. Such a file is written in place once the whole text is safe in the copy.
  struct stat copy {};
  const bool inPlace = FExisted && (FLinks > 1 || (::fstat(handle, &copy) == 0 &&
                                                   (copy.st_uid != FOwner || copy.st_gid != FGroup)));
  if (::close(handle) != 0 && error == 0) error = errno;
  if (error != 0) {
    Discard();
    Fail(TOutputStep::Finish, error);
  }
  if (inPlace) {
    WriteInPlace();
    return;
  }
  {
    const TInterruptionsHeld held;
    if (::rename(FTemporary.c_str(), FPath.c_str()) != 0) {
      error = errno;
    } else {
      ReleaseTemporary(FSlot);
      FTemporary.clear();
    }
  }
  if (error != 0) {
    Discard();
    Fail(TOutputStep::Rename, error);
  }
  FCommitted = true;
}

void TOutputFile::WriteInPlace() {
  const int source = ::open(FTemporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    const int error = errno;
    Discard();
    Fail(TOutputStep::Finish, error);
  }
  // From here on the output may be cut short: the copy holding the whole text stays, even
  // after an interruption.
  ReleaseTemporary(FSlot);
  const int target = ::open(FPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (target < 0) {
    const int error = errno;
    ::close(source);
    Discard();  // the output was not opened, so not touched: the copy is not needed
    Fail(TOutputStep::Finish, error);
  }
  int error = CopyRest(source, target);
  if (error == 0 && ::fsync(target) != 0 && errno != EINVAL) error = errno;
  if (::close(target) != 0 && error == 0) error = errno;
  ::close(source);
  if (error != 0) throw TOutputFileError(TOutputStep::Write, error, std::exchange(FTemporary, std::string()));
  ::unlink(FTemporary.c_str());
  FTemporary.clear();
  FCommitted = true;
}

void RemoveTemporariesOnInterrupt() {
  for (const int signal : kInterruptions) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndStop;
    // One handler at a time: a second interruption waits for the first to end the process.
    sigemptyset(&action.sa_mask);
    for (const int other : kInterruptions) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace dnasuite
