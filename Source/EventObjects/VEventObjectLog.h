// Log output of the event-object code. Messages of level 0 are failures that
// lose data (a file that cannot be read), level 1 refusals of single values or
// records, level 2 notes.
#pragma once

#include <string>
#include <vector>

namespace VEventObjectLog {
void Show(unsigned long level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The lines written since the last Clear, without level or time.
const std::vector<std::string>& GetLines();
void Clear();
}  // namespace VEventObjectLog
