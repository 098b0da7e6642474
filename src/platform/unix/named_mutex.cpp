// The named mutex on Linux, with the guarantees named_mutex.h gives.
#include "platform/named_mutex.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

namespace platform {
namespace {

// The layout of the shared memory. `ready` is set, under an flock of the memory's
// descriptor, once the mutex is initialised; a creator that died before setting it leaves
// the next opener to initialise again.
struct SharedMutex {
  std::uint32_t ready;
  pthread_mutex_t mutex;
};
constexpr std::uint32_t kReady = 0x47574d58;  // "GWMX"

constexpr std::size_t kMaxSharedName = 255;

bool SharedMemoryName(const char* name, std::string& sharedName) {
  if (name == nullptr || *name == '\0') return false;
  sharedName = "/gatewright-mutex-";
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' ||
                       byte == '-';
    if (plain) {
      sharedName += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      sharedName += escaped;
    }
    if (sharedName.size() > kMaxSharedName) return false;
  }
  return true;
}

// flock held for the scope; released by the kernel too when the process dies.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {
    while ((locked_ = g_systemCalls.flock(fd_, LOCK_EX) == 0) == false && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (locked_) g_systemCalls.flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

bool InitialiseMutex(pthread_mutex_t& mutex) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  const bool ready = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                     pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                     pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                     pthread_mutex_init(&mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return ready;
}

class SharedMemoryMutex final : public NamedMutex {
 public:
  explicit SharedMemoryMutex(SharedMutex* shared) : shared_(shared) {}
  // A mutex still held keeps its memory mapped: when its owner dies, the system marks it
  // abandoned through that mapping, which the next waiter needs.
  ~SharedMemoryMutex() override {
    if (holds_.load() == 0) g_systemCalls.munmap(shared_, sizeof(SharedMutex));
  }
  SharedMemoryMutex(const SharedMemoryMutex&) = delete;
  SharedMemoryMutex& operator=(const SharedMemoryMutex&) = delete;

  MutexWait Lock(unsigned timeoutMs) override {
    // The monotonic clock: a calendar step during the wait must not stretch or cut it.
    struct timespec deadline {};
    g_systemCalls.clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_nsec -= 1000000000L;
      ++deadline.tv_sec;
    }
    int result;
    while ((result = g_systemCalls.pthread_mutex_clocklock(&shared_->mutex, CLOCK_MONOTONIC,
                                                           &deadline)) == EINTR) {
    }
    switch (result) {
      case 0:
        ++holds_;
        return MutexWait::Acquired;
      case ETIMEDOUT:
        return MutexWait::TimedOut;
      case EOWNERDEAD:
        // The caller owns it now; marking it consistent keeps it usable after this owner.
        if (pthread_mutex_consistent(&shared_->mutex) != 0) return MutexWait::Failed;
        ++holds_;
        return MutexWait::Abandoned;
      default:
        return MutexWait::Failed;
    }
  }

  void Unlock() override {
    if (g_systemCalls.pthread_mutex_unlock(&shared_->mutex) == 0) --holds_;
  }

 private:
  SharedMutex* shared_;
  std::atomic<int> holds_{0};  // locks taken through this handle and not yet released
};

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Open(const char* name) {
  std::string sharedName;
  if (!SharedMemoryName(name, sharedName)) return nullptr;
  FileDescriptor memory(
      g_systemCalls.shm_open(sharedName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!memory.IsOpen()) return nullptr;
  FileLock initialising(memory.Get());
  struct stat info {};
  if (!initialising.Locked() || g_systemCalls.fstat(memory.Get(), &info) != 0) return nullptr;
  if (static_cast<std::size_t>(info.st_size) < sizeof(SharedMutex) &&
      g_systemCalls.ftruncate(memory.Get(), sizeof(SharedMutex)) != 0) {
    return nullptr;
  }
  void* mapped = g_systemCalls.mmap(nullptr, sizeof(SharedMutex), PROT_READ | PROT_WRITE,
                                    MAP_SHARED, memory.Get(), 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* shared = static_cast<SharedMutex*>(mapped);
  auto mutex = std::make_unique<SharedMemoryMutex>(shared);
  if (shared->ready != kReady) {
    if (!InitialiseMutex(shared->mutex)) return nullptr;
    shared->ready = kReady;
  }
  return mutex;
}

bool NamedMutex::Remove(const char* name) {
  std::string sharedName;
  return SharedMemoryName(name, sharedName) && g_systemCalls.shm_unlink(sharedName.c_str()) == 0;
}

}  // namespace platform
