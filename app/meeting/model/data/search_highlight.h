#pragma once
// The highlight marks "<em>" and "</em>" that the service's search results
// put around the matched parts of names, numbers, room titles and addresses.
#include <string>

// The text without any "<em>" or "</em>". Each mark is taken out in one pass
// from left to right, so a mark that the removal joins ("<e<em>m>") stays.
std::string getClearStr(const std::string& text);
