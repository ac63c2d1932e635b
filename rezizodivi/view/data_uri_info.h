#pragma once
// An image file turned into a data URI for the document, with its name and pixel size.
#include <string>

struct DataUriInfo {
  std::string fUri;  // "data:image/<type>;base64,<data>"
  std::string fName;  // the file's base name; the new element's id once the image is placed
  int fWidth = 0;
  int fHeight = 0;

  // "dataURI name:…, size:…, dimension:…x…", for log lines.
  std::string toString() const;
};
