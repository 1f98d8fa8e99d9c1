// What the list takes of a dropped path.
#pragma once

#include <QString>

#include <optional>

// A dropped path as the list takes it, without a trailing "/" (the root keeps its own); nothing
// for a name whose bytes are not valid in the platform's encoding.
std::optional<QString> DroppedPath(QString path);
