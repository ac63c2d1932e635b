#pragma once
// The document behind every SVG tree of the rezizodivi (pages, the resource page, overlays):
// builds the tree from text or parsed XML, keeps its id index consistent, creates elements
// from JSON attribute objects, applies local (JSON) and received (XML) edits, and merges a
// page copy from the server. It decides nothing about collaboration: that is the page's.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rezizodivi/svg/sk_svg_dom.h"

// How attribute values are applied to an element.
enum class UpdateMode : int32_t {
  Increment = 0,     // appended (path data only)
  Substitution = 1,  // replaced
  Full = 2,          // replaced, after the transform is reset (received whole elements)
};

class SVGModel {
 public:
  using Json = nlohmann::ordered_json;

  SVGModel() = default;
  SVGModel(const SVGModel&) = delete;
  SVGModel& operator=(const SVGModel&) = delete;
  virtual ~SVGModel();

  // False, keeping the previous tree, name and root, when the text gives no tree. The bytes
  // are read in place and need to live only for the call.
  virtual bool makeDOM(const char* data, size_t length, sk_sp<SkFontMgr> fontMgr,
                       sk_sp<skresources::ResourceProvider> resources);
  virtual bool makeDOM(SkDOM& xml, const SkDOMNode* node, sk_sp<SkFontMgr> fontMgr,
                       sk_sp<skresources::ResourceProvider> resources);
  // An indexed, unattached element; attributes must hold a text "id". Throws
  // std::invalid_argument without one, for a tag the element model lacks, or before a tree.
  virtual sk_sp<SkSVGNode> createElement(const std::string& tag, const Json& attributes);
  // An indexed, unattached copy under newId; std::invalid_argument for kinds that cannot be
  // copied.
  virtual sk_sp<SkSVGNode> cloneElement(const sk_sp<SkSVGNode>& source, const std::string& newId);
  // Detaches the element and destroys it with its subtree (all leave the index).
  virtual void deleteElement(sk_sp<SkSVGNode> element);
  virtual sk_sp<SkSVGNode> findElementById(const char* id);
  // Always true.
  virtual bool localUpdateElement(sk_sp<SkSVGNode>& element, const Json& attributes, UpdateMode mode);
  // Applies a received element (found or created by its "id" when element is empty); false,
  // with an error line, when its tag is unknown or it has no place in the tree.
  virtual bool remoteUpdateElement(sk_sp<SkSVGNode> element, SkDOM& xml, const SkDOMNode* xmlElement,
                                   UpdateMode mode);
  virtual void indexElement(sk_sp<SkSVGNode>& element);
  virtual void unindexElement(sk_sp<SkSVGNode>& element);
  virtual void onModelChanged() {}
  virtual void onElementCreated(sk_sp<SkSVGNode>& element) {}

  // Every id that begins with the current name gets newName in its place.
  void renameDOM(const std::string& newName);
  // Applies the server's copy of the page, deletes other users' elements it lacks and returns
  // the local user's elements it lacks, to be sent back.
  std::vector<sk_sp<SkSVGNode>> mergeAndMakePatch(SkDOM& remote, const SkDOMNode* remoteRoot);

  const std::string& name() const { return fName; }
  const sk_sp<SkSVGDOM>& dom() const { return fDom; }
  const sk_sp<SkSVGNode>& root() const { return fRoot; }

 protected:
  std::string fName;
  sk_sp<SkSVGDOM> fDom;
  sk_sp<SkSVGNode> fRoot;

 private:
  bool adopt(sk_sp<SkSVGDOM> dom);
};
