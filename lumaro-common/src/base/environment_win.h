// Environment blocks for CreateProcessW: a copy of ours with some variables
// set, replaced or removed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumaro {

// Name and value; an empty value removes the variable.
using EnvChanges = std::vector<std::pair<std::wstring, std::wstring>>;

// Our environment with `changes` applied, as a block for CreateProcessW with
// CREATE_UNICODE_ENVIRONMENT. Names are compared without case, as Windows
// does; when a name is changed more than once the last change wins, so the
// block never holds the same name twice. The drive entries ("=C:=C:\x") are
// kept as they are.
std::wstring environment_block(const EnvChanges& changes);

}  // namespace lumaro
