// Attribute resolution and card builds over a card of 200 elements.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <string>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_data_table.h"
#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/idc_ability_dot_method_parser.h"
#include "app/im/cards/table_item.h"

namespace {

// Element i yields three linked entries: an item, the view it names, and the text its percent
// refers to. For i = 137 these are item i137, view v137 and text p137 with c="37". No text with a
// c<i> id is written, so the fill_color expression names a content that the template does not
// hold.
std::string templateOf(int elements) {
  std::string layout = "<layout><flexbox id=\"root\" direction=\"column\">";
  std::string views = "<views>";
  std::string contents = "<contents>";
  for (int i = 0; i < elements; ++i) {
    const std::string n = std::to_string(i);
    layout += "<item id=\"i" + n + "\" view=\"v" + n + "\"/>";
    views += "<progress_bar id=\"v" + n + "\" percent=\"${0|p" + n +
             ".content}\" fill_color=\"${#A6C6FF|c" + n + ".content}\"/>";
    contents += "<text id=\"p" + n + "\" c=\"" + std::to_string(i % 100) + "\"/>";
  }
  return "<t><engine n=\"bench\" v=\"1\">" + layout + "</flexbox></layout>" + views + "</views>" +
         contents + "</contents></engine></t>";
}

// The template text is made once, outside the loop. An iteration covers both building the engine
// and destroying it, since the pointer goes out of scope there.
void BM_BuildCardOf200Elements(benchmark::State& state) {
  const std::string tpl = templateOf(200);
  const std::string msg =
      "<msg><text cfn=\"8\"><tags><tag name=\"card_id\" value=\"b\"/></tags></text></msg>";
  for (auto _ : state) {
    auto engine = DynamicCardEngine::buildEngine(std::nullopt, msg, tpl, {});
    benchmark::DoNotOptimize(engine);
  }
}
BENCHMARK(BM_BuildCardOf200Elements)->Unit(benchmark::kMillisecond);

void BM_ResolveAttributesOf200Elements(benchmark::State& state) {
  const std::string msg = "<msg><text cfn=\"8\"/></msg>";
  auto engine = DynamicCardEngine::buildEngine(std::nullopt, msg, templateOf(200), {});
  std::vector<std::shared_ptr<DCWidget>> views;
  for (int i = 0; i < 200; ++i) {
    // The result is dereferenced at once, so this relies on every v<i> id giving a
    // DCWidgetForward. The targets are gathered before the loop, which leaves only attribute
    // resolution to be timed.
    auto forward =
        std::dynamic_pointer_cast<DCWidgetForward>(engine->getWidget("v" + std::to_string(i)));
    views.push_back(forward->target());
  }
  for (auto _ : state) {
    // Summing the string sizes keeps each result in use, so the calls can't be optimised away.
    size_t total = 0;
    for (const auto& v : views) {
      total += v->getStringAttrWithDiffkey("percent", 1, "0", engine->wholeContent).size();
      total += v->getStringAttrWithDiffkey("fill_color", 1, "", engine->wholeContent).size();
    }
    benchmark::DoNotOptimize(total);
  }
  // 200 views times two attributes each.
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_ResolveAttributesOf200Elements)->Unit(benchmark::kMicrosecond);

// Fonts and widgets need an application; offscreen, made once.
void guiApp() {
  // QApplication takes argc by reference and expects argc and argv to stay valid as long as it
  // lives, hence the statics.
  static int argc = 1;
  static char name[] = "bench-cards";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    // Qt picks its platform plug-in while the application is constructed, so the variable has to
    // be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
}

// The caller owns the engine and the content map, because args.contents points at that map and not
// at a local. Callers declare both before the view, so the view is destroyed first.
DCViewPtr viewOf200Elements(std::shared_ptr<DynamicCardEngine>& engine, DCContentMap& contents) {
  const std::string msg = "<msg><text cfn=\"8\"/></msg>";
  engine = DynamicCardEngine::buildEngine(std::nullopt, msg, templateOf(200), {});
  contents = engine->wholeContent;
  ViewBuildArgs args;
  args.contents = &contents;
  return engine->rootGroup->getView(args);
}

void BM_LayoutCardOf200Elements(benchmark::State& state) {
  guiApp();
  std::shared_ptr<DynamicCardEngine> engine;
  DCContentMap contents;
  const DCViewPtr root = viewOf200Elements(engine, contents);
  for (auto _ : state) {
    auto placed = layoutCardView(*root, 400);
    benchmark::DoNotOptimize(placed);
  }
}
BENCHMARK(BM_LayoutCardOf200Elements)->Unit(benchmark::kMicrosecond);

void BM_PaintCardOf200Elements(benchmark::State& state) {
  guiApp();
  std::shared_ptr<DynamicCardEngine> engine;
  DCContentMap contents;
  DCCardView view;
  view.setRoot(viewOf200Elements(engine, contents));
  // The height is asked for after setRoot(), as it depends on the card, and the image takes its
  // size from the resized view. Layout for the first size thus happens ahead of the loop.
  view.resize(400, view.heightForWidth(400));
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_PaintCardOf200Elements)->Unit(benchmark::kMillisecond);

// One layout of a data table of N rows, three columns, the first frozen,
// from scratch and after a wheel step.
void BM_LayoutDataTable(benchmark::State& state) {
  guiApp();
  // The columns add up to 96 + 150 + 150 = 396, more than the 300 given to the layout below, and
  // even the smallest run of 50 rows exceeds the 6 display rows.
  std::string json = R"({"config":{"max_display_rows":6},"fieldMap":[)"
                     R"({"type":"text","name":"A","key":"a","width":96,"freeze":1},)"
                     R"({"type":"text","name":"B","key":"b","width":150,"wrap":1},)"
                     R"({"type":"text","name":"C","key":"c","width":150}],"dataSource":[)";
  for (int64_t i = 0; i < state.range(0); ++i) {
    json += std::string(i ? "," : "") + R"({"a":{"text":"row"},"b":{"text":"some words"},)" +
            R"("c":{"text":"more"}})";
  }
  json += "]}";
  TableItem item("t");
  item.createFromJsonObj(nlohmann::ordered_json::parse(json));
  const DCViewPtr table =
      DCDataTable::build(item.getTableWidget(ChatInfo{}, "l"), ChatInfo{}, nullptr);
  // A wheel step moves offsets only and keeps the sizes measured before.
  const bool scrolling = state.range(1) == 1;
  // Lives across iterations: in the scrolling runs the first pass fills it and later ones reuse
  // the sizes, while the other runs empty it before each layout.
  DCMeasureCache sizes;
  for (auto _ : state) {
    if (!scrolling) sizes.sizes.clear();
    auto placed = layoutCardView(*table, 300, &sizes);
    benchmark::DoNotOptimize(placed);
  }
}
BENCHMARK(BM_LayoutDataTable)
    ->ArgsProduct({{50, 200, 1000}, {0, 1}})
    ->ArgNames({"rows", "scrolling"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
