// The platform layer: the only place that calls the operating system for files,
// registry, environment, locks, libraries, sockets, clocks and message boxes.
// Everything outside src/platform/ includes this header and nothing of the OS.
#pragma once

#include "platform/machine_root.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/file_replace.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/unicode_text.h"
#include "platform/dynamic_library.h"
#include "platform/module_names.h"
#include "platform/lock_file.h"
#include "platform/message_box.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/socket.h"
#include "platform/terminal.h"
#include "platform/stop_signal.h"
