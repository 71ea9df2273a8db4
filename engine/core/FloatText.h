#pragma once
// The shortest decimal text that reads back as the same float ("0.1" for 0.1f,
// not the double's "0.100000001490116"). Written with printf-style rounding
// because not every standard library this game builds with has float to_chars.

#include <string>

namespace engine {

/// Shortest decimal text of a finite float that strtof reads back exactly.
std::string ShortestFloatText(float value);

}  // namespace engine
