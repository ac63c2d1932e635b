#include "rezizodivi/api/config_builder.h"

namespace rodezi {

namespace {
constexpr char kNamespaces[] = R"( xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")";

std::string emptyPage(const char* id, const char* zorder) {
  return std::string(R"(<svg id=")") + id + R"(" zorder=")" + zorder + '"' + kNamespaces + "/>";
}

std::string background(const char* color) {
  return std::string(R"(<svg id="/bg" zorder="0")") + kNamespaces + R"( style="background-color:)" + color +
         R"("></svg>)";
}
}  // namespace

std::string ConfigBuilder::content_template() const { return emptyPage("/*", "0"); }
std::string ConfigBuilder::cursor_template() const { return emptyPage("/cursor", "1000"); }
std::string ConfigBuilder::rezizodivi_background_template() const { return background("#EDEFF2"); }
std::string ConfigBuilder::annotation_background_template() const { return background("#00000000"); }

}  // namespace rodezi
