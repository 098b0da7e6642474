// The trace log: finding its file, writing lines under the lock of its lock file,
// rotation to ".old", and the optional hook library.
#include "shell/trace_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/lock_file.h"
#include "platform/module_names.h"
#include "platform/machine_root.h"
#include "platform/path.h"
#include "platform/registry_text.h"
#include "platform/system_info.h"
#include "platform/terminal.h"
#include "platform/text.h"

namespace gw::shell {

int g_traceEnabled = 1;

namespace {

constexpr int kDefaultMaxSize = 102400;
constexpr unsigned kLockWaitMs = 2500;
constexpr const char* kLogPathKey = "SOFTWARE\\Corvane\\Fleetwise\\Setup";

// The log's folder when the registry names none. An installed program (in the install's
// GATEWRIGHT_INSTALL_DIR) writes into the machine's log folder fixed at build time, where
// every user's lines meet and purging the package finds them; one run from its build or
// unpacked folder keeps its log beside itself.
std::string DefaultLogFolder(const std::string& programFolder) {
  constexpr std::string_view kLogDir = GATEWRIGHT_LOG_DIR;
  constexpr std::string_view kInstalled = "/" GATEWRIGHT_INSTALL_DIR;
  if (kLogDir.empty() || !programFolder.ends_with(kInstalled)) return programFolder;
  return platform::MachinePath(kLogDir);
}

// Releases the log's lock on every way out of a write.
class LockHold {
 public:
  explicit LockHold(platform::LockFile& lock) : lock_(lock) {}
  ~LockHold() { lock_.Unlock(); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  platform::LockFile& lock_;
};

// The log's path with its extension replaced: "/var/log/gatewright.log" and "old" give
// "/var/log/gatewright.old". False when the result would not fit a path buffer (cut, it
// could name the log itself).
bool SiblingPath(const char* log, const char* extension, char (&sibling)[platform::kPathSize]) {
  const char* slash = std::strrchr(log, '/');
  const char* dot = std::strrchr(log, '.');
  const int stem = static_cast<int>(dot == nullptr || (slash != nullptr && dot < slash)
                                        ? std::strlen(log)
                                        : static_cast<std::size_t>(dot - log));
  const int length = std::snprintf(sibling, sizeof sibling, "%.*s.%s", stem, log, extension);
  return length >= 0 && static_cast<unsigned>(length) < sizeof sibling;
}

// printf formatting into a text; empty when the format cannot be applied.
std::string Formatted(const char* format, va_list arguments) GW_PRINTF(1, 0);
std::string Formatted(const char* format, va_list arguments) {
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string Timestamp() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const platform::LocalTime now = platform::CurrentLocalTime();
  const char* day = (now.dayOfWeek >= 0 && now.dayOfWeek <= 6) ? kDays[now.dayOfWeek] : "";
  const char* month = (now.month >= 1 && now.month <= 12) ? kMonths[now.month] : "";
  char text[64];
  std::snprintf(text, sizeof text, "%-3.3s, %02d %-3.3s %04d %02d:%02d:%02d ", day, now.day, month,
                now.year, now.hour, now.minute, now.second);
  return text;
}

// A time-stamped line of `log`, written before the process-wide log is ready.
void WriteTo(TraceLog& log, const char* format, ...) GW_PRINTF(2, 3);
void WriteTo(TraceLog& log, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  log.Write(LOG_STAMPED_LINE, format, arguments);
  va_end(arguments);
}

}  // namespace

struct TraceLog::State {
  int maxSize = 0;
  char path[platform::kPathSize] = {};
  std::unique_ptr<platform::DynamicLibrary> hookModule;
  int useHooks = 0;
  void (*setPathHook)(const char*, unsigned char) = nullptr;
  const char* (*getPathHook)() = nullptr;
  int (*getMaxSizeHook)() = nullptr;
  // Serialises the lines of every thread and process writing this log: the lock file
  // beside the log (its name with the extension "lock"), which only those who may write
  // the log can take.
  platform::LockFile lock;
  // Set once standard error has been told that the log cannot be written.
  std::atomic<bool> complained{false};
};

TraceLog::TraceLog() : state_(std::make_unique<State>()) {
  char executable[platform::kPathSize];
  if (platform::ExecutablePath(executable, sizeof executable)) {
    Construct(executable);
  } else {
    Construct(nullptr);
  }
}

TraceLog::TraceLog(const char* executablePath) : state_(std::make_unique<State>()) {
  Construct(executablePath);
}

TraceLog::~TraceLog() {
  // The hook may have handed out texts of its own that callers still hold.
  if (state_->hookModule) state_->hookModule->KeepLoaded();
}

void TraceLog::Construct(const char* executablePath) {
  State& state = *state_;
  state.useHooks = 1;
  g_traceEnabled = 1;

  char logFolder[platform::kPathSize];
  const bool logPathSet = platform::ReadRegistryText(
      platform::RegistryHive::LocalMachine, kLogPathKey, "LogPath", logFolder, sizeof logFolder);
  if (executablePath == nullptr || executablePath[0] == '\0' ||
      std::strlen(executablePath) >= platform::kPathSize) {
    return;  // inert: every line is dropped
  }

  try {
    const std::string executable = executablePath;
    const size_t slash = executable.rfind('/');
    // A bare program name lies in the current folder.
    const std::string exeFolder = slash == std::string::npos ? "." : executable.substr(0, slash);
    std::string baseName = slash == std::string::npos ? executable : executable.substr(slash + 1);
    const size_t dot = baseName.rfind('.');
    if (dot != std::string::npos) baseName.resize(dot);
    const std::string folder = logPathSet ? std::string(logFolder) : DefaultLogFolder(exeFolder);

    state.maxSize = kDefaultMaxSize;

    // A hook library that others could have planted or changed is skipped, and the log
    // says why once it has its file.
    const std::string hookPlaces[] = {
        platform::JoinPath(exeFolder, platform::kHookLibraryName),
        platform::JoinPath(platform::JoinPath(exeFolder, ".."), platform::kHookLibraryName)};
    std::string refusals[2];
    for (int place = 0; place < 2 && !state.hookModule; ++place) {
      state.hookModule =
          platform::DynamicLibrary::Load(hookPlaces[place].c_str(), &refusals[place]);
    }
    if (state.hookModule) {
      state.getPathHook =
          reinterpret_cast<const char* (*)()>(state.hookModule->Symbol("GetSpindlePath"));
      state.setPathHook = reinterpret_cast<void (*)(const char*, unsigned char)>(
          state.hookModule->Symbol("SetSpindlePath"));
      state.getMaxSizeHook = reinterpret_cast<int (*)()>(state.hookModule->Symbol("GetMaxSize"));
    }

    const std::string logPath = platform::JoinPath(folder, baseName + ".log");
    // A path cut at the buffer would name some other file; such a log stays without a file.
    if (logPath.size() >= platform::kPathSize) return;
    SetPath(logPath.c_str());
    for (int place = 0; place < 2; ++place) {
      if (refusals[place].empty()) continue;
      WriteTo(*this, "TraceLog() Skipped the hook library %s: %s", hookPlaces[place].c_str(),
              refusals[place].c_str());
    }
  } catch (...) {
    // Usable as far as it got: logging must never stop the program.
  }
}

TraceLog& TraceLog::Process() {
  // Never destroyed: destructors of other process-wide objects may still write lines.
  static TraceLog& log = *new TraceLog();
  return log;
}

void TraceLog::Printf(unsigned flags, const char* format, ...) {
  if (g_traceEnabled == 0) return;
  va_list arguments;
  va_start(arguments, format);
  Process().Write(flags | LOG_NEWLINE, format, arguments);
  va_end(arguments);
}

void TraceLog::Write(unsigned flags, const char* format, va_list arguments) {
  if (g_traceEnabled == 0 || format == nullptr) return;
  const char* path = GetPath();
  char lockPath[platform::kPathSize];
  if (path == nullptr || path[0] == '\0' || !SiblingPath(path, "lock", lockPath)) return;
  // A wait that does not end holding the lock drops the line: writing then could
  // interleave with another writer's line or rotation.
  const platform::LockWait wait = state_->lock.Lock(lockPath, kLockWaitMs);
  if (wait == platform::LockWait::Failed) CannotWrite(lockPath, platform::LastFileError());
  if (wait != platform::LockWait::Acquired) return;
  LockHold hold(state_->lock);

  std::string line;
  try {
    if (flags & LOG_TIMESTAMP) line = Timestamp();
    line += Formatted(format, arguments);
    if (flags & LOG_NEWLINE) line += '\n';
  } catch (const std::bad_alloc&) {
    return;  // logging must never stop the program
  }
  // Others may write the log's folder: what they plant in the log's place is never
  // followed or waited on.
  const std::unique_ptr<platform::File> file =
      platform::OpenRegularFile(path, platform::FileMode::Append);
  if (!file) {
    CannotWrite(path, platform::LastFileError());
    return;
  }
  // One write per line; a write that fails part-way is cut back, so that a full disk
  // loses the line but never leaves half of it.
  file->Write(line);
  const std::int64_t size = file->Size();
  file->Close();

  if (size > GetMaxSize()) Rotate();
}

void TraceLog::CannotWrite(const char* path, int error) {
  if (state_->complained.exchange(true)) return;
  try {
    const std::string message = std::string("gatewright: cannot write the trace log ") + path +
                                ": " + platform::ErrorText(error) + "\n";
    platform::WriteToStream(platform::StandardStream::Error, message);
  } catch (const std::bad_alloc&) {
    // logging must never stop the program
  }
}

const char* TraceLog::GetPath() const {
  if (state_->useHooks && state_->getPathHook) return state_->getPathHook();
  return state_->path;
}

int TraceLog::GetMaxSize() const {
  if (state_->useHooks && state_->getMaxSizeHook) return state_->getMaxSizeHook();
  return state_->maxSize;
}

void TraceLog::SetPath(const char* newPath) {
  if (newPath == nullptr) return;
  if (state_->useHooks && state_->setPathHook) {
    state_->setPathHook(newPath, 1);
    return;
  }
  platform::CopyBounded(state_->path, newPath);
}

void TraceLog::Rotate() {
  const char* path = GetPath();
  char copy[platform::kPathSize];
  char partial[platform::kPathSize];
  if (path == nullptr || path[0] == '\0' || !SiblingPath(path, "old", copy) ||
      !SiblingPath(path, "old.partial", partial)) {
    return;
  }
  const std::unique_ptr<platform::File> log =
      platform::OpenRegularFile(path, platform::FileMode::Update);
  if (!log) {
    CannotWrite(path, platform::LastFileError());
    return;
  }
  // The copy is made beside the ".old", as a new file of this process whose access rights
  // are set through its own descriptor, and only a complete one replaces the ".old": a
  // full disk keeps the previous generation whole. Emptying the log when its copy failed
  // would lose its lines; it then grows past the limit and the next line tries again.
  const std::unique_ptr<platform::File> partialCopy =
      platform::OpenRegularFile(partial, platform::FileMode::CreateOwnerOnly);
  if (!partialCopy) {
    CannotWrite(partial, platform::LastFileError());
    return;
  }
  // The copy gets the log's access rights, the owner too where the process may.
  const bool copied = log->CopyContentsTo(*partialCopy) && log->CopyPermissionsTo(*partialCopy);
  if (!partialCopy->Close() || !copied || !platform::MoveFileReplacing(partial, copy)) {
    platform::DeleteFileAt(partial);
    return;
  }
  log->Truncate();
}

}  // namespace gw::shell
