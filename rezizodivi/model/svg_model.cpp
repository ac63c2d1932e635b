/*
 * Builds an SVG tree and applies edits to it while keeping the tree and its id index in step. Both
 * makeDOM forms end in adopt, which installs the new tree and announces its nodes through
 * onElementCreated. Local edits arrive as JSON values turned into attribute text, received ones as
 * XML elements that are found or created by id and then placed under the parent their id names. A
 * merge replays a whole remote page through that same path and then compares the index with the
 * ids that were accepted. Changes are reported through onModelChanged, so subclasses can react
 * without repeating the tree work.
 */
#include "rezizodivi/model/svg_model.h"

#include <fmt/format.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "platform/gfx/core/sk_stream.h"
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/id_generator.h"
#include "rezizodivi/model/number_text.h"

namespace {

using Json = nlohmann::ordered_json;

// Text of a JSON number or string as an attribute value; nothing for other kinds.
bool valueText(const Json& value, std::string* text) {
  if (value.is_string()) {
    *text = value.get<std::string>();
  } else if (value.is_number_unsigned()) {
    *text = fmt::format("{}", int32_t(value.get<uint64_t>()));
  } else if (value.is_number_integer()) {
    *text = fmt::format("{}", int32_t(value.get<int64_t>()));
  } else if (value.is_number_float()) {
    *text = model::floatText(float(value.get<double>()));
  } else {
    // Null, booleans, arrays and objects end here; callers then leave the attribute as it was.
    return false;
  }
  return true;
}

// An empty string removes the attribute instead of setting it to nothing, which gives JSON edits a
// way to clear a value.
void SetAttribute(SkSVGNode* node, const std::string& name, const Json& value) {
  std::string text;
  if (!valueText(value, &text)) return;
  if (value.is_string() && text.empty())
    node->removeAttribute(name.c_str());
  else
    node->setAttribute(name.c_str(), text.c_str());
}

// The part of an id before its last "/": the parent's id; "/" for a top-level page element.
std::string parentIdOf(const char* id) {
  // Examples: "page/12" gives "page", "/page" gives "/", and an id without a slash or a null
  // pointer gives an empty string.
  if (!id) return std::string();
  const char* slash = std::strrchr(id, '/');
  if (!slash) return std::string();
  if (slash == id) return "/";
  return std::string(id, size_t(slash - id));
}

// Leading decimal digits, optionally signed; 0 when there are none.
int32_t leadingInt(const char* text) {
  if (!text) return 0;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    v = v * 10 + (*text - '0');
    // Stopping as soon as the limit is passed keeps the 64-bit sum from overflowing however many
    // digits follow. The result is clamped to the int32_t range.
    if (v > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
  }
  return int32_t(negative ? -v : v);
}

// Climbs from node to the top of its tree. Used before attaching an element, since placing it
// under itself or one of its own descendants would create a cycle.
bool isAncestorOrSelf(const SkSVGNode* candidate, SkSVGNode* node) {
  for (SkSVGNode* n = node; n; n = n->parentElement())
    if (n == candidate) return true;
  return false;
}

}  // namespace

SVGModel::~SVGModel() {
  logger::logI("<SVGModel>: dispose svg model. name : %s", fName);
  fRoot.reset();
  fDom.reset();
}

bool SVGModel::adopt(sk_sp<SkSVGDOM> dom) {
  // The old tree is kept when the new one fails, so a bad document never leaves the model
  // with a name and root but no tree.
  if (!dom) {
    logger::logE("<SVGModel>: parse and build svg dom failed.");
    return false;
  }
  fDom = std::move(dom);
  // The tree, root and name are all in place before the walk below, so an onElementCreated
  // override can already use them.
  fRoot = fDom->getRoot();
  fName = fRoot->getId().c_str();
  logger::logW("<SVGModel>: parse and build svg dom success. name : %s", fName);
  fRoot->walkTree([this](sk_sp<SkSVGNode>& node) {
    if (node) onElementCreated(node);
    return false;
  });
  onModelChanged();
  return true;
}

bool SVGModel::makeDOM(const char* data, size_t length, sk_sp<SkFontMgr> fontMgr,
                       sk_sp<skresources::ResourceProvider> resources) {
  // A null pointer is read as an empty text, whatever length is passed with it.
  SkMemoryStream stream(data, data ? length : 0, false);
  return adopt(SkSVGDOM::Builder().setFontManager(std::move(fontMgr)).setResourceProvider(std::move(resources)).make(stream));
}

bool SVGModel::makeDOM(SkDOM& xml, const SkDOMNode* node, sk_sp<SkFontMgr> fontMgr,
                       sk_sp<skresources::ResourceProvider> resources) {
  if (!node) return adopt(nullptr);
  return adopt(
      SkSVGDOM::Builder().setFontManager(std::move(fontMgr)).setResourceProvider(std::move(resources)).make(xml, node));
}

// Creates the element, indexes it and sets its attributes, but gives it no parent; that is left to
// the caller. The attributes are set before onElementCreated, so an override sees the finished
// element.
sk_sp<SkSVGNode> SVGModel::createElement(const std::string& tag, const Json& attributes) {
  if (!attributes.is_object() || !attributes.contains("id"))
    throw std::invalid_argument("do not create anonymous element");
  const std::string id = attributes["id"].get<std::string>();
  if (!fDom) throw std::invalid_argument("no document to create element " + id + " in");
  sk_sp<SkSVGNode> element = fDom->createElement(tag.c_str(), id.c_str());
  if (!element) throw std::invalid_argument("cannot create element <" + tag + "> " + id);
  for (const auto& [name, value] : attributes.items()) SetAttribute(element.get(), name, value);
  onElementCreated(element);
  onModelChanged();
  return element;
}

sk_sp<SkSVGNode> SVGModel::cloneElement(const sk_sp<SkSVGNode>& source, const std::string& newId) {
  sk_sp<SkSVGNode> copy = source ? source->cloneNode() : nullptr;
  if (!copy || !fDom)
    throw std::invalid_argument("failed to copy element " + std::string(source ? source->getId().c_str() : "") +
                                " to " + newId);
  // The copy receives its new id before it is indexed under it, so node and index agree. Unlike
  // createElement, this does not call onElementCreated.
  copy->setAttribute("id", newId.c_str());
  fDom->idMap().set(SkString(newId), copy);
  onModelChanged();
  return copy;
}

// The element is taken by value: this reference keeps it alive after its parent lets go of it, and
// the id reference used below stays valid with it.
void SVGModel::deleteElement(sk_sp<SkSVGNode> element) {
  if (!element) return;
  const SkString& id = element->getId();
  // Ids beginning with "select" or "prompt" are deleted without a log line.
  if (!id.startsWith("select") && !id.startsWith("prompt")) logger::logI("<SVGModel>: delete element %s", id.c_str());
  if (SkSVGNode* parent = element->parentElement()) parent->removeChild(element);
  if (fDom) fDom->destroyElement(element);
  onModelChanged();
}

sk_sp<SkSVGNode> SVGModel::findElementById(const char* id) {
  if (!fDom || !id) return nullptr;
  sk_sp<SkSVGNode>* entry = fDom->findNodeById(id);
  return entry ? *entry : nullptr;
}

// Substitution and Full behave alike here: the transform is reset only for received elements. The
// change hook runs even when the element is empty or nothing was applied.
bool SVGModel::localUpdateElement(sk_sp<SkSVGNode>& element, const Json& attributes, UpdateMode mode) {
  if (element && attributes.is_object()) {
    for (const auto& [name, value] : attributes.items()) {
      if (mode == UpdateMode::Substitution || mode == UpdateMode::Full) {
        SetAttribute(element.get(), name, value);
      } else if (mode == UpdateMode::Increment) {
        std::string text;
        if (valueText(value, &text)) element->setAttributeIncrement(name.c_str(), text.c_str());
      }
    }
  }
  onModelChanged();
  return true;
}

// Works in a fixed order: find or create the element, attach it if it has no parent, reset the
// transform in Full mode, then apply the attributes. A failure before the attributes returns false
// without calling onModelChanged.
bool SVGModel::remoteUpdateElement(sk_sp<SkSVGNode> element, SkDOM& xml, const SkDOMNode* xmlElement,
                                   UpdateMode mode) {
  if (!fDom || !xmlElement || xml.getType(xmlElement) != SkDOM::kElement_Type) return false;
  const char* xmlId = xml.findAttr(xmlElement, "id");
  bool created = false;
  if (!element) {
    // An element without an id could be neither found again nor placed in the tree.
    if (!xmlId || !*xmlId) {
      logger::logE("<SVGModel>: remote update element without id : <%s>", xml.getName(xmlElement));
      return false;
    }
    // A known id is reused, so receiving the same element again updates it instead of making a
    // second one.
    element = findElementById(xmlId);
    if (!element) {
      element = fDom->createElement(xml.getName(xmlElement), xmlId);
      if (!element) {
        logger::logE("<SVGModel>: remote update element with invalid tag : %s, id : %s", xml.getName(xmlElement), xmlId);
        return false;
      }
      // The id is set here because the attribute loop below skips it.
      element->setAttribute("id", xmlId);
      created = true;
      onElementCreated(element);
    }
  }

  // An element that already has a parent stays where it is, and an svg element may stand without
  // one. Anything else is placed by its id: "page/12" goes under "page".
  if (!element->parentElement() && element->tag() != SkSVGTag::kSvg) {
    sk_sp<SkSVGNode> parent = findElementById(parentIdOf(xmlId).c_str());
    if (parent && !isAncestorOrSelf(element.get(), parent.get())) {
      if (const char* z = xml.findAttr(xmlElement, "zorder")) {
        // The stacking value must be on the element before insertInOrder looks for its place.
        // Without a zorder the element simply goes last.
        element->setAttribute("zorder", z);
        parent->insertInOrder(element);
      } else {
        parent->appendChild(element);
      }
    }
    // Covers a parent that was not found, one refused because of a cycle, and an attachment that
    // did not take effect.
    if (element->parentElement() != parent.get() || !parent) {
      logger::logE("<SVGModel>: remote update element with invalid svg id : %s, malformed url!",
                   element->getId().c_str());
      // Nothing outside the tree stays in the index.
      if (created) fDom->destroyElement(element);
      return false;
    }
  }

  // The loop below sets only what the XML lists, so an old transform would otherwise survive when
  // the whole element arrives without one. Other attributes missing from the XML keep their
  // values.
  if (mode == UpdateMode::Full) {
    if (auto* t = dynamic_cast<SkSVGTransformableNode*>(element.get())) t->setTransform(SkMatrix::I());
  }

  SkDOM::AttrIter iter(xml, xmlElement);
  const char* value = nullptr;
  while (const char* name = iter.next(&value)) {
    if (std::strcmp(name, "id") == 0) continue;
    // These two are replaced in each mode; appending to them in Increment mode would produce a
    // meaningless value.
    if (std::strcmp(name, "version") == 0 || std::strcmp(name, "modifier") == 0) {
      element->setAttribute(name, value);
    } else if (std::strcmp(name, "zorder") == 0) {
      const int32_t n = leadingInt(value);
      const int32_t current = element->getZOrder();
      // Zero on either side means no usable order, and unreadable text also parses to 0, so
      // neither moves the element. With a current value of 5, a received 3 moves it backward and
      // an 8 forward.
      if (n != current && n != 0 && current != 0) {
        if (SkSVGNode* parent = element->parentElement()) {
          if (n < current)
            parent->moveBackward(element, n);
          else
            parent->moveForward(element, n);
        } else {
          // A page root has no siblings to move among; its stacking among the pages is this value.
          element->setZOrder(n);
        }
      }
    } else if (mode == UpdateMode::Increment) {
      element->setAttributeIncrement(name, value);
    } else if (mode == UpdateMode::Substitution || mode == UpdateMode::Full) {
      element->setAttribute(name, value);
    }
  }
  onModelChanged();
  return true;
}

void SVGModel::indexElement(sk_sp<SkSVGNode>& element) {
  if (fDom && element) fDom->idMap().set(element->getId(), element);
  onModelChanged();
}

void SVGModel::unindexElement(sk_sp<SkSVGNode>& element) {
  // The key is a copy of the id, because element may refer to the index's own entry, which the
  // removal releases.
  if (fDom && element) fDom->idMap().remove(SkString(element->getId()));
  onModelChanged();
}

void SVGModel::renameDOM(const std::string& newName) {
  if (!fDom || !fRoot) return;
  const std::string oldName = fName;
  auto rename = [&](const sk_sp<SkSVGNode>& node) {
    const std::string id = node->getId().c_str();
    // Only ids of this page change: an id-less or shorter id would become the page's own name and
    // take over the root's index entry; a foreign id would lose the start of its own name, and
    // every reference to it (href, url(#...)) would then find nothing.
    if (id.empty() || !id.starts_with(oldName)) return;
    SkString oldKey(id);
    // The old entry is removed only if it still belongs to this node. Renaming page "p" to "p/1"
    // first puts the root under "p/1"; when the element that had that id becomes "p/1/1", the
    // entry "p/1" is the root's and must stay.
    if (sk_sp<SkSVGNode>* entry = fDom->idMap().find(oldKey); entry && entry->get() == node.get())
      fDom->idMap().remove(oldKey);
    // Only the leading name is exchanged: with "p" becoming "q", "p/12" turns into "q/12".
    SkString newId(newName + id.substr(oldName.size()));
    node->setId(newId);
    fDom->idMap().set(newId, node);
  };
  rename(fRoot);
  fRoot->walkTree([&](sk_sp<SkSVGNode>& node) {
    if (node) rename(node);
    return false;
  });
  fName = fRoot->getId().c_str();
  logger::logW("<SVGModel>: rename svg dom success. name : %s", fName);
}

// Two phases: first each remote element is applied, then the index is searched for elements the
// remote copy did not supply. Those are either returned for sending or deleted, depending on the
// user id in their own id.
std::vector<sk_sp<SkSVGNode>> SVGModel::mergeAndMakePatch(SkDOM& remote, const SkDOMNode* remoteRoot) {
  logger::logW("<SVGModel>: merge remote svg DOM. name : %s", fName);
  std::vector<sk_sp<SkSVGNode>> patch;
  if (!fDom || !remoteRoot) return patch;
  std::unordered_set<std::string> accepted;
  std::vector<const SkDOMNode*> stack{remoteRoot};
  while (!stack.empty()) {
    const SkDOMNode* node = stack.back();
    stack.pop_back();
    if (remote.getType(node) != SkDOM::kElement_Type) continue;
    // A rejected element is not recorded as accepted, but its children are still tried.
    if (remoteUpdateElement(nullptr, remote, node, UpdateMode::Full)) {
      const char* id = remote.findAttr(node, "id");
      accepted.insert(id ? id : "");
    }
    std::vector<const SkDOMNode*> children;
    for (const SkDOMNode* c = remote.getFirstChild(node); c; c = remote.getNextSibling(c)) children.push_back(c);
    // Children are pushed in reverse so that the first is popped first. Parents are thus handled
    // before their children, which remoteUpdateElement needs in order to find the parent by id.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }

  const std::string& me = Singleton<RezizodiviRoom>::instance()->userId;
  // Deletion waits until the index has been walked, since deleteElement changes it. The references
  // held here also keep a child valid when its parent, deleted earlier in the list, has already
  // taken down the subtree.
  std::vector<sk_sp<SkSVGNode>> doomed;
  fDom->idMap().foreach([&](const SkString& id, sk_sp<SkSVGNode>* node) {
    if (accepted.count(id.c_str()) || !*node) return;
    // The page itself is never deleted by a merge: that would take every element with it.
    if (node->get() == fRoot.get()) return;
    if (std::string(IdGenerator::getUserId(id.c_str()).c_str()) == me)
      patch.push_back(*node);
    else
      doomed.push_back(*node);
  });
  for (auto& node : doomed) deleteElement(node);
  logger::logW("<SVGModel>: merge remote svg DOM. server has %d elements, delete %u nonexist, need to sync %u",
               int(accepted.size()), unsigned(doomed.size()), unsigned(patch.size()));
  fName = fRoot->getId().c_str();
  onModelChanged();
  return patch;
}
