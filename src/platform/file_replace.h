// Replacing a file's whole contents so that readers never see a mix of old and new, and
// the file keeps who may read it; new files that appear whole or not at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/native_handle.h"

namespace gw::platform {

// A new version of the file at a path, written in parts, that takes the path whole or not
// at all (a key, a request, a certificate): the parts go into a temporary beside it (its
// name with ".new" appended), made owner-only and exclusively, never through a link;
// Commit gives it its mode, syncs it to the disk and renames it over the path. Only a
// regular file or nothing may stand at the path: a link, a device or a folder there is
// left alone and the file not made (ELOOP, EINVAL, EISDIR). An earlier file stays whole
// until the rename replaces it. One that goes uncommitted removes its temporary, so a
// failure part way (a full disk) leaves neither an empty nor a partial file.
class PendingFile {
 public:
  // Null on failure, with LastFileError() saying why. `mode`: the file's permission bits.
  static std::unique_ptr<PendingFile> Create(const char* path, unsigned mode);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Where its parts may also be written by path (appended), until Commit.
  const std::string& TemporaryPath() const { return temporary_; }
  // Appends `bytes`; false on any error.
  bool Write(std::string_view bytes);
  // Puts the file in place; false on failure, with the temporary removed and the path as
  // it was.
  bool Commit();

 private:
  friend bool ReplaceFileContents(const char* path, std::string_view contents);
  PendingFile(FileHandle fd, std::string target, unsigned mode);

  FileHandle fd_;
  std::string target_;
  std::string temporary_;
  unsigned mode_;
  bool committed_ = false;
};

// Replaces the contents of the file at `path`, or creates it. False on failure, with
// LastFileError() saying why.
//
// - A symbolic link is followed to its final target; the target is replaced and the link
//   stays as it is.
// - The new contents go into a temporary file beside the target (its name with ".new"
//   appended), created owner-only, never through a link, and written through the
//   descriptor that created it; it is then renamed over the target. A failure before the
//   rename removes the temporary and leaves the old file whole.
// - An existing file keeps its owner and group and its permission bits, less any bits
//   for others (never wider than it was; never readable by others). A new file is 0600.
// - An existing file that is not a regular file, lacks its owner's write bit (even for a
//   process that could write it anyway) or cannot be opened for writing is left alone.
// - When the folder allows no new file, or the temporary cannot be given the old owner
//   and group, the file is rewritten in place through one descriptor: its owner and
//   group stay, bits for others are dropped where the process may, and a failure part
//   way can leave it partly written.
bool ReplaceFileContents(const char* path, std::string_view contents);

}  // namespace gw::platform
