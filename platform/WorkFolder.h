// The work folder W where a run unpacks the converter and renders pages.
#pragma once

#include <QString>

// TEMP when it is set, names a folder owned by the user and writable by nobody else; otherwise
// $XDG_CACHE_HOME/brindlework (default ~/.cache/brindlework), created with mode 0700. TEMP is used as
// it stands (no separator added or removed). Raises error 70 (Permission denied) when the cache
// folder belongs to another user or cannot be made private, 76 when it cannot be created.
QString WorkFolder();
