// Replacing a file's whole contents so that readers never see a mix of old and new, and
// the file keeps who may read it.
#pragma once

#include <string_view>

namespace platform {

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

}  // namespace platform
