#pragma once
// Writes the rezizodivi's configuration, and holds the fixed SVG texts of the pages the
// session starts from: an empty page, the cursor page and the two backgrounds.
#include <string>

namespace rodezi {

class ConfigBuilder {
 public:
  std::string content_template() const;
  std::string cursor_template() const;
  std::string rezizodivi_background_template() const;
  // Fully transparent: an annotation is laid over other content.
  std::string annotation_background_template() const;
};

}  // namespace rodezi
