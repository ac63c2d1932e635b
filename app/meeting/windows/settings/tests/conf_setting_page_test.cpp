// The settings window's page and tabs on real widgets: the tab bar, window
// dragging, the audio tests with their timers, the beauty types and the
// beauty slider's default mark.
#include "app/meeting/windows/settings/conf_setting_page.h"

#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "app/meeting/extras/conf_setting/ar_setting_page_frame.h"
#include "app/meeting/extras/conf_setting/conf_setting_controls.h"
#include "app/meeting/extras/conf_setting/setting_slider.h"
#include "app/meeting/extras/conf_setting/zelk_ar_setting_page.h"
#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/meeting/windows/settings/audio_setting_detail_page.h"
#include "app/meeting/windows/settings/conf_setting_channel.h"
#include "app/meeting/windows/settings/tests/settings_engine_fixture.h"
#include "app/meeting/windows/settings/video_setting_detail_page.h"
#include "app/services/testing/page_ready_check.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/adapt.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/controls/tests/bounce_checks.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace settings_testing;
using Tab = VideoSettingTabIndex;
using Stage = AudioDeviceTestStage;

class SettingPageTest : public SettingsEngineTest {
 protected:
  SettingPageTest() {
    page = std::make_unique<ConfSettingPage>();
    page->resize(ConfSettingPage::kWidth, ConfSettingPage::kHeight);
    page->show();
    clock.runUntilIdle();
  }
  ~SettingPageTest() override { page.reset(); }
  void sync(Json tabs, int cur, bool beauty) {
    page->settingModel().syncNativeDataFromNA(
        Json{{"tab_kind_list", tabs},
             {"cur_tab", cur},
             {"isSupportBeauty", beauty},
             {"video", {{"device_id", "cam"}, {"device_name", "Camera"}}}});
    clock.runUntilIdle();
  }
  template <class T>
  T* shown() {
    return dynamic_cast<T*>(page->tabBar()->shownContent());
  }
  bool storedMark(const char* key) {
    auto* prefs = engine::testing::awaitTask(clock, ZelkAppConfigStorage::getInstanceOnPlatform());
    return engine::testing::awaitTask(clock, prefs->getBool(key)).value_or(false);
  }
  std::unique_ptr<ConfSettingPage> page;
};

// The window tells the host once that its page is up, under its route, and
// only once its first frame is drawn: a page built but not yet drawn says
// nothing, however long the engine runs.
TEST_F(SettingPageTest, ThePageTellsTheHostItIsReadyOnce) {
  const auto before = currentPagePath();
  currentPagePath() = "/ConfSettingPage";
  QCoreApplication::processEvents();  // the fixture's page draws its first frame
  clock.runUntilIdle();
  host.clearSent();
  auto again = std::make_unique<ConfSettingPage>();
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("page_ready").empty()) << "built, not drawn";
  app_testing::expectReadyOnceAfterFirstFrame(
      host, *again, R"({"pageName":"/ConfSettingPage"})",
      [&] {
        QCoreApplication::processEvents();
        again->repaint();
        clock.runUntilIdle();
      },
      false);
  currentPagePath() = before;
}

// On the picture: the line across the window at 50, the main region from
// 50 too, so the selected first tab is lit from 4 below it for 46 rows.
TEST_F(SettingPageTest, TheLineAndTheMainRegionStandAt50) {
  const QImage shot = page->grab().toImage();
  const QColor line(0x3F, 0x3F, 0x42);
  const QColor background(0x30, 0x30, 0x33);
  for (const int x : {100, 400, 650}) EXPECT_EQ(shot.pixelColor(x, 50), line) << x;
  for (int y = 51; y < 54; ++y) EXPECT_EQ(shot.pixelColor(160, y), background) << y;
  for (int y = 54; y < 100; ++y) EXPECT_EQ(shot.pixelColor(160, y), line) << y;
  EXPECT_EQ(shot.pixelColor(160, 100), background);
  EXPECT_EQ(page->tabBar()->geometry(), QRect(0, 50, 653, 520));
}

TEST_F(SettingPageTest, BeforeTheSnapshotOneAudioTabShows) {
  ASSERT_NE(page->tabBar(), nullptr);
  EXPECT_NE(shown<AudioSettingDetailPage>(), nullptr);
  EXPECT_EQ(page->tabBar()->itemRect(1).top(), 54) << "items 46 high, 4 apart";
}

// The title's line of 16-pixel text stands 25 from the left and 21 from the
// top: on the picture, the capitals' tops lie one ascent less one cap height
// below 21.
TEST_F(SettingPageTest, TheTitleStandsAt25And21) {
  const QImage shot = page->grab().toImage();
  const QColor background = shot.pixelColor(5, 5);
  int top = -1;
  int left = -1;
  for (int y = 0; y < 50 && top < 0; ++y)
    for (int x = 0; x < 300; ++x)
      if (shot.pixelColor(x, y).lightness() > background.lightness() + 60) {
        top = y;
        break;
      }
  for (int x = 0; x < 300 && left < 0; ++x)
    for (int y = 0; y < 50; ++y)
      if (shot.pixelColor(x, y).lightness() > background.lightness() + 60) {
        left = x;
        break;
      }
  QFont font = page->font();
  font.setPixelSize(16);
  const QFontMetricsF metrics(font);
  EXPECT_NEAR(top, 21 + metrics.ascent() - metrics.capHeight(), 1);
  EXPECT_GE(left, 25);
  EXPECT_LE(left, 27);
}

// The close button shows its hover image only while the pointer is over it,
// also when the pointer leaves the window straight from it.
TEST_F(SettingPageTest, TheCloseButtonsHoverImageGoesWithThePointer) {
  const QRect close = page->closeButtonRect();
  const auto picture = [&] { return page->grab(close).toImage(); };
  const QImage normal = picture();
  QMouseEvent move(QEvent::MouseMove, QPointF(close.center()),
                   page->mapToGlobal(QPointF(close.center())), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(page.get(), &move);
  EXPECT_NE(picture(), normal) << "the hover image";
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(page.get(), &leave);
  EXPECT_EQ(picture(), normal);
}

// The first bar has its first item under the pointer; given new parameters
// it has none, so only the selected tab is highlighted.
TEST_F(SettingPageTest, OnlyTheSelectedTabIsHighlightedOnceTheSnapshotCame) {
  EXPECT_EQ(page->tabBar()->hoverTabIndex(), 0);
  const struct {
    int cur;
    int selected;
  } cases[] = {{1, 1}, {3, 3}, {0, 0}};
  for (const auto& c : cases) {
    sync({0, 1, 2, 3}, c.cur, true);
    EXPECT_EQ(page->tabBar()->selectedTabIndex(), c.selected) << c.cur;
    EXPECT_EQ(page->tabBar()->hoverTabIndex(), -1) << c.cur;
  }
}

TEST_F(SettingPageTest, TapsAskForTheTabAtTheirPositionAndClearTheMarks) {
  sync({0, 3}, 0, false);
  auto* bar = page->tabBar();
  EXPECT_TRUE(bar->showsDot(1)) << "beauty never opened";
  bar->_onTaped(1);
  EXPECT_EQ(takeToast(), S::current().VideoConf_Not_Support_Beauty());
  EXPECT_EQ(bar->selectedTabIndex(), 0);
  EXPECT_FALSE(bar->showsDot(1));
  EXPECT_TRUE(storedMark("EnabledBGNewDot"));
  // The selected tab again: nothing changes, the audio mark is stored.
  bar->_onTaped(0);
  EXPECT_EQ(page->tabBar(), bar) << "no rebuild";
  EXPECT_TRUE(storedMark("EnabledAUNewDot"));

  sync({1, 2}, 2, false);
  EXPECT_NE(shown<WatermarkSettingDetailPage>(), nullptr);
  EXPECT_TRUE(page->onTabTap(0));
  EXPECT_EQ(page->settingModel().curTab, 1) << "position 0 is the video tab";
  EXPECT_NE(shown<VideoSettingDetailPage>(), nullptr);
  EXPECT_FALSE(page->onTabTap(4));
}

// Every press on the page may move the window, on its tabs, its close
// button and the tabs' controls too; only a press while the pointer is over
// a slider moves the slider instead.
TEST_F(SettingPageTest, EveryPressMovesTheWindowUnlessThePointerIsOverASlider) {
  sync({0, 1, 2, 3}, 0, true);
  auto* audio = shown<AudioSettingDetailPage>();
  ASSERT_NE(audio, nullptr);
  ConfSettingTabBarV2* bar = page->tabBar();
  const auto pressOn = [](QWidget* view, QPoint at) {
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseRelease(view, Qt::LeftButton, {}, at);
  };
  struct Case {
    const char* name;
    QWidget* view;
    QPoint at;
  };
  const Case cases[] = {
      {"title bar", page.get(), QPoint(300, 20)},
      {"close button", page.get(), page->closeButtonRect().center()},
      {"speaker test button", audio->speakerButton(), QPoint(10, 10)},
      {"microphone test button", audio->microphoneButton(), QPoint(10, 10)},
      {"the selected tab", bar, bar->itemRect(0).center()},
  };
  size_t drags = 0;
  for (const Case& c : cases) {
    pressOn(c.view, c.at);
    EXPECT_EQ(hostMessages("start_drag_window").size(), ++drags) << c.name;
  }
  EXPECT_EQ(hostMessages("closeWindow").size(), 1u) << "the close button still closes";

  // The pointer over the speaker slider: a press drags the slider alone.
  QWidget* slider = audio->speakerSlider()->state();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(slider, &enter);
  ASSERT_TRUE(page->settingModel().pointerOnSlider);
  pressOn(slider, QPoint(slider->width() / 2, slider->height() / 2));
  EXPECT_EQ(hostMessages("start_drag_window").size(), drags);
  EXPECT_FALSE(hostMessages("setOutputVolume").empty());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(slider, &leave);
  EXPECT_FALSE(page->settingModel().pointerOnSlider);
  pressOn(slider, QPoint(slider->width() / 2, slider->height() / 2));
  EXPECT_EQ(hostMessages("start_drag_window").size(), drags + 1);
}

// A tab or the close button acts on the primary button going down and up on
// it; the other buttons, or a release elsewhere, do nothing.
TEST_F(SettingPageTest, TapsAreThePrimaryButtonsOnTheSameItem) {
  sync({0, 1, 2, 3}, 0, true);
  ConfSettingTabBarV2* bar = page->tabBar();
  QTest::mouseClick(bar, Qt::RightButton, {}, bar->itemRect(1).center());
  EXPECT_EQ(page->tabBar()->selectedTabIndex(), 0) << "a right click";
  QTest::mousePress(bar, Qt::LeftButton, {}, bar->itemRect(1).center());
  QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->itemRect(2).center());
  EXPECT_EQ(page->tabBar()->selectedTabIndex(), 0) << "pressed on one tab, released on another";
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 300));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->itemRect(2).center());
  EXPECT_EQ(page->tabBar()->selectedTabIndex(), 0) << "pressed beside the tabs";
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(1).center());
  EXPECT_EQ(page->tabBar()->selectedTabIndex(), 1);

  const QPoint close = page->closeButtonRect().center();
  QTest::mouseClick(page.get(), Qt::RightButton, {}, close);
  QTest::mousePress(page.get(), Qt::LeftButton, {}, QPoint(300, 20));
  QTest::mouseRelease(page.get(), Qt::LeftButton, {}, close);
  EXPECT_TRUE(hostMessages("closeWindow").empty());
  QTest::mouseClick(page.get(), Qt::LeftButton, {}, close);
  EXPECT_EQ(hostMessages("closeWindow").size(), 1u);
}

// Under an English locale the beauty tab's long label shows in full while
// the pointer is over it, and goes when the pointer leaves the bar straight
// from that tab (out of the window at its left edge) or moves onto another.
TEST_F(SettingPageTest, TheBeautyLabelsTipGoesWhenThePointerLeaves) {
  sync({0, 1, 2, 3}, 0, true);
  ConfSettingTabBarV2* bar = page->tabBar();
  const auto moveTo = [bar](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
  };
  const auto leave = [bar] {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(bar, &event);
  };
  const auto tips = [this] { return hostMessages("show_tooltip"); };
  const auto hides = [this] { return hostMessages("hide_tooltip").size(); };

  moveTo(bar->itemRect(3).center());
  ASSERT_EQ(tips().size(), 1u);
  EXPECT_EQ(tips().back().value("tips", ""), S::current().conf_setting_beauty());
  const size_t before = hides();
  leave();
  EXPECT_EQ(hides(), before + 1) << "left the bar from the beauty tab";

  moveTo(bar->itemRect(3).center());
  moveTo(bar->itemRect(2).center());
  EXPECT_EQ(hides(), before + 2) << "onto another tab";
  EXPECT_EQ(tips().size(), 2u) << "the other labels have no tip";
}


// Through the window as the user's pointer comes: a tab or the close button
// is tapped by a press that stays within 18 of where it went down, wherever
// it is let go; a press moved further, also one brought back, is no tap,
// nor is a press begun elsewhere or another button's.
TEST_F(SettingPageTest, TabsAndTheCloseButtonTakeAPressThatStaysNearThroughTheWindow) {
  sync({0, 1, 2, 3}, 0, true);
  window_events::Pointer pointer(*page);
  const auto bar = [&] { return page->tabBar(); };
  const auto at = [&](int item, QPointF offset = {}) {
    return QPointF(bar()->itemRect(item).center()) + offset;
  };
  pointer.click(*bar(), at(1));
  clock.runUntilIdle();
  EXPECT_EQ(bar()->selectedTabIndex(), 1);

  // Down at the foot of the watermark item, up 10 lower on the beauty item.
  const QPointF foot(60, bar()->itemRect(2).bottom() - 2);
  pointer.move(*bar(), foot);
  pointer.press(*bar(), foot);
  pointer.move(*bar(), foot + QPointF(0, 10));
  pointer.release(*bar(), foot + QPointF(0, 10));
  clock.runUntilIdle();
  EXPECT_EQ(bar()->selectedTabIndex(), 2) << "the item the press went down on";

  // Dragged 40 along the beauty item and back: no tap.
  pointer.move(*bar(), at(3));
  pointer.press(*bar(), at(3));
  pointer.dragTo(*bar(), at(3), at(3, {40, 0}));
  pointer.dragTo(*bar(), at(3, {40, 0}), at(3));
  pointer.release(*bar(), at(3));
  clock.runUntilIdle();
  EXPECT_EQ(bar()->selectedTabIndex(), 2);
  // Begun beside the tabs, let go on one; the secondary button.
  pointer.press(*bar(), {60, 400});
  pointer.move(*bar(), at(0));
  pointer.release(*bar(), at(0));
  pointer.click(*bar(), at(0), Qt::RightButton);
  clock.runUntilIdle();
  EXPECT_EQ(bar()->selectedTabIndex(), 2);

  // The pointer over an item lights it; leaving the window, none.
  pointer.move(*bar(), at(0));
  EXPECT_EQ(bar()->hoverTabIndex(), 0);
  pointer.leave();
  EXPECT_EQ(bar()->hoverTabIndex(), -1);

  const QRect close = page->closeButtonRect();
  const QPointF middle = QPointF(close.center());
  pointer.move(*page, middle);
  pointer.press(*page, middle);
  pointer.dragTo(*page, middle, middle + QPointF(-40, 0));
  pointer.dragTo(*page, middle + QPointF(-40, 0), middle);
  pointer.release(*page, middle);
  pointer.press(*page, {300, 20});
  pointer.move(*page, middle);
  pointer.release(*page, middle);
  pointer.click(*page, middle, Qt::RightButton);
  EXPECT_TRUE(hostMessages("closeWindow").empty());
  // Down at its left edge, up 8 further left, off the button.
  const QPointF edge(close.left() + 1, middle.y());
  pointer.move(*page, edge);
  pointer.press(*page, edge);
  pointer.move(*page, edge - QPointF(8, 0));
  pointer.release(*page, edge - QPointF(8, 0));
  EXPECT_EQ(hostMessages("closeWindow").size(), 1u);
}

// The page sets the engine's layout scale from the window it is drawn in.
TEST_F(SettingPageTest, TheLayoutScaleComesFromTheWindowThePageIsDrawnIn) {
  page->hide();  // the fixture's own window draws nothing meanwhile
  QCoreApplication::processEvents();
  Adapt::ratio = -1;
  auto built = std::make_unique<ConfSettingPage>();  // as the router builds it
  QWidget window;
  window.resize(1500, 900);
  built->setParent(&window);
  window.show();
  built->show();
  QCoreApplication::processEvents();
  built->repaint();
  EXPECT_DOUBLE_EQ(Adapt::ratio, 4.0);
  built.reset();
  Adapt::ratio = -1;
}

class AudioPageTest : public SettingsEngineTest {
 protected:
  AudioPageTest() {
    ar = std::make_shared<ZelkArSettingViewModel>();
    model = ConfSettingViewModel::create(ar);
    audio = std::make_unique<AudioSettingDetailPage>(model);
    audio->show();
  }
  std::shared_ptr<ZelkArSettingViewModel> ar;
  std::shared_ptr<ConfSettingViewModel> model;
  std::unique_ptr<AudioSettingDetailPage> audio;
};

TEST_F(AudioPageTest, TheMicrophoneTestRecordsFiveSecondsThenPlaysBack) {
  audio->_onInputTestBtnClick();
  EXPECT_EQ(model->microphoneTestStage, Stage::stageRecording);
  EXPECT_EQ(audio->microphoneButton()->label().toStdString(),
            S::current().conf_setting_test_recording());
  clock.advance(4999);
  EXPECT_EQ(model->microphoneTestStage, Stage::stageRecording);
  clock.advance(1);
  EXPECT_EQ(model->microphoneTestStage, Stage::stagePlaying);
  // The clip's end (event 10) ends the test.
  model->teklSDKAudioMediaStateChanged(10, 0);
  EXPECT_EQ(model->microphoneTestStage, Stage::stageNone);
  EXPECT_EQ(reports("20003.3.2").size(), 1u);
}

TEST_F(AudioPageTest, APendingTimerDiesWithItsRun) {
  // A double press goes straight to playback; the 5 s check then finds no
  // recording.
  audio->_onInputTestBtnClick();
  clock.advance(1000);
  audio->_onInputTestBtnClick();
  EXPECT_EQ(model->microphoneTestStage, Stage::stagePlaying);
  audio->_onInputTestBtnClick();
  EXPECT_EQ(model->microphoneTestStage, Stage::stageNone);
  // A new recording at 2 s is not cut short by the first run's timer.
  clock.advance(1000);
  audio->_onInputTestBtnClick();
  clock.advance(3500);
  EXPECT_EQ(model->microphoneTestStage, Stage::stageRecording) << "first run's 5 s passed";
  clock.advance(1500);
  EXPECT_EQ(model->microphoneTestStage, Stage::stagePlaying);

  // The speaker test stops the microphone test and ends after 11 s.
  audio->_onOutputTestBtnClick();
  EXPECT_EQ(model->microphoneTestStage, Stage::stageNone);
  EXPECT_EQ(model->speakerTestStage, Stage::stagePlaying);
  host.rtcCalls.clear();
  clock.advance(11000);
  EXPECT_EQ(model->speakerTestStage, Stage::stageNone);
  EXPECT_EQ(rtcCount("audioStopPlaybackDeviceTest"), 1);

  // Stopped by a tab change, a run leaves no timer behind, nor does a page
  // that is gone.
  audio->_onOutputTestBtnClick();
  model->changeSelectTab(Tab::tabIndexVideo, audio.get());
  audio->_onOutputTestBtnClick();
  audio.reset();
  host.rtcCalls.clear();
  clock.advance(20000);
  EXPECT_EQ(rtcCount("audioStopPlaybackDeviceTest"), 0);
  EXPECT_EQ(model->speakerTestStage, Stage::stagePlaying);
}

TEST_F(AudioPageTest, LevelsSlidersAndTheMicrophoneHint) {
  model->speakerLevel = 0.6;
  model->microphoneLevel = 0.4;
  model->notifyListeners();
  EXPECT_EQ(audio->speakerBar()->level(), 0) << "no speaker test plays";
  EXPECT_EQ(audio->microphoneBar()->level(), 0);
  audio->_onInputTestBtnClick();
  model->notifyListeners();
  EXPECT_DOUBLE_EQ(audio->microphoneBar()->level(), 0.4);

  model->onReceivdChangeEventFromNA(Json{{"speaker", {{"volume", 0.5}, {"device_name", ""}}}});
  EXPECT_EQ(audio->speakerSlider()->state()->widget().label, "50");
  EXPECT_EQ(audio->speakerField()->text().toStdString(), "No available device");
  audio->speakerSlider()->state()->widget().onChanged(80);
  EXPECT_EQ(hostMessages("setOutputVolume").back(), (Json{{"volume", 0.8}}));

  audio->onMicrophoneDragEnd();
  EXPECT_EQ(takeToast(), S::current().VideoConf_Setting_Input_Volume_Change_Tips());
  model->onReceivdChangeEventFromNA(Json{{"microphone", {{"test_stage", 3}}}});
  audio->onMicrophoneDragEnd();
  EXPECT_EQ(takeToast(), "") << "no microphone, nothing to adjust";
  EXPECT_EQ(audio->microphoneButton()->label().toStdString(),
            S::current().conf_setting_noAudio_systemSetting());
  EXPECT_FALSE(audio->noiseSection()->isVisible()) << "hidden by the A/B value";
}

TEST_F(AudioPageTest, NoiseModeButtonsActOnEveryPress) {
  audio->onNoiseModeButton(true);
  audio->onNoiseModeButton(true);
  audio->onNoiseModeButton(false);
  EXPECT_EQ(synced("set_noise_reduction").size(), 3u);
  EXPECT_FALSE(model->onNoiseReduction());
  EXPECT_TRUE(audio->noiseButtonImage(false).endsWith("conf_setting_noise_normal_on_en.svg"));
  EXPECT_TRUE(
      audio->noiseButtonImage(true, true).endsWith("conf_setting_noise_button_off_en_h.svg"));
}

// The test and noise buttons, the mirror box, the camera field and the
// beauty types answer the primary button; a right click does nothing.
TEST_F(AudioPageTest, TheTabsControlsIgnoreTheOtherButtons) {
  QTest::mouseClick(audio->speakerButton(), Qt::RightButton);
  QTest::mouseClick(audio->microphoneButton(), Qt::RightButton);
  EXPECT_EQ(model->speakerTestStage, Stage::stageNone);
  EXPECT_EQ(model->microphoneTestStage, Stage::stageNone);
  EXPECT_TRUE(reports("20003.3.3").empty());
  model->noiseReductionVisible = true;
  model->notifyListeners();
  QWidget* advanced = nullptr;
  for (auto* child : audio->noiseSection()->findChildren<QWidget*>())
    if (child->size() == QSize(207, 48)) advanced = advanced ? advanced : child;
  ASSERT_NE(advanced, nullptr);
  QTest::mouseClick(advanced, Qt::RightButton);
  EXPECT_TRUE(synced("set_noise_reduction").empty());
  QTest::mouseClick(advanced, Qt::LeftButton);
  EXPECT_EQ(synced("set_noise_reduction").size(), 1u);
  QTest::mouseClick(audio->speakerButton(), Qt::LeftButton);
  EXPECT_EQ(model->speakerTestStage, Stage::stagePlaying);

  VideoSettingDetailPage video(model, ar);
  video.show();
  int menus = 0;
  CustomComboxWidget field(100, [&](QRectF) { ++menus; }, nullptr);
  for (QWidget* view : std::initializer_list<QWidget*>{video.mirrorBox(), &field})
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(4, 4));
  EXPECT_TRUE(synced("set_mirror").empty());
  EXPECT_EQ(menus, 0);
  QTest::mouseClick(video.mirrorBox(), Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(synced("set_mirror").size(), 1u);
  EXPECT_EQ(menus, 1);

  const auto& items = ar->arTypeItems;
  ZelkArBeautyTypeItemWidget whiten(items[1], false, true, ar);
  QTest::mouseClick(&whiten, Qt::RightButton);
  EXPECT_EQ(ar->currentArTypeItem, items[0]);
  QTest::mouseClick(&whiten, Qt::LeftButton);
  EXPECT_EQ(ar->currentArTypeItem, items[1]);
}

TEST_F(AudioPageTest, BeautyTypesAndTheSliderMark) {
  ZelkArSettingPage beauty(ar, model);
  beauty.show();
  const auto& items = ar->arTypeItems;
  EXPECT_EQ(ZelkArBeautyTypeItemWidget::itemWidth(*items[0]), 57) << "smooth, English";
  EXPECT_EQ(ZelkArBeautyTypeItemWidget::itemWidth(*items[1]), 66);
  ZelkArBeautyTypeItemWidget off(items[1], false, false, ar);
  EXPECT_EQ(off.stateColour(), QColor(0x7C, 0x7C, 0x80));
  QTest::mouseClick(&off, Qt::LeftButton);
  EXPECT_EQ(ar->currentArTypeItem, items[0]) << "a disabled item ignores taps";
  ZelkArBeautyTypeItemWidget on(items[1], false, true, ar);
  QTest::mouseClick(&on, Qt::LeftButton);
  EXPECT_EQ(ar->currentArTypeItem, items[1]);

  EXPECT_EQ(beauty.defaultMarkColour(), QColor(0x6A, 0x6A, 0x6B)) << "beauty off";
  ar->arSkinOpen = true;
  struct Case {
    int value;
    std::optional<QColor> mark;
  };
  for (const Case& c : std::vector<Case>{
           {29, std::nullopt}, {27, QColor(Qt::white)}, {33, QColor(0x59, 0x93, 0xFF)}}) {
    ar->currentArTypeItem->value = c.value;
    EXPECT_EQ(beauty.defaultMarkColour(), c.mark) << c.value;
  }
}

// A tap on the other tab cross-fades the contents over 200 ms on the
// controls' clock; a tap back during the fade goes on from where it was.
TEST_F(AudioPageTest, TheTabsContentsCrossFadeInTwoHundredMilliseconds) {
  ManualControlClock fadeClock;
  ScopedControlClock useFadeClock{&fadeClock};
  ZelkArSettingPage page(ar, model);
  page.show();
  clock.runUntilIdle();
  ASSERT_EQ(ar->tabItems.size(), 2u);
  EXPECT_EQ(page.shownContent(), page.backgroundContent());
  EXPECT_FALSE(page.beautyContent()->isVisible());
  EXPECT_EQ(page.leavingContent(), nullptr);

  ar->changeSelectTab(ar->tabItems[1]);
  clock.runUntilIdle();
  EXPECT_EQ(page.shownContent(), page.beautyContent());
  EXPECT_EQ(page.leavingContent(), page.backgroundContent());
  EXPECT_TRUE(page.beautyContent()->isVisible());
  EXPECT_TRUE(page.backgroundContent()->isVisible());
  EXPECT_DOUBLE_EQ(page.contentOpacity(page.beautyContent()), 0);
  EXPECT_DOUBLE_EQ(page.contentOpacity(page.backgroundContent()), 1);
  // Halfway, to the frame.
  fadeClock.advance(100);
  if (const char* dir = std::getenv("VELACORD_SETTINGS_SCREENSHOT"))
    page.grab().save(QString("%1/ar-tabs-fading.png").arg(dir), "PNG");
  EXPECT_NEAR(page.contentOpacity(page.beautyContent()), 0.5, 0.1);
  EXPECT_NEAR(page.contentOpacity(page.backgroundContent()) +
                  page.contentOpacity(page.beautyContent()),
              1, 1e-9);
  EXPECT_TRUE(page.backgroundContent()->isVisible());
  fadeClock.advance(100);
  EXPECT_EQ(page.leavingContent(), nullptr);
  EXPECT_FALSE(page.backgroundContent()->isVisible());
  EXPECT_DOUBLE_EQ(page.contentOpacity(page.beautyContent()), 1);
  EXPECT_EQ(page.beautyContent()->graphicsEffect(), nullptr);

  ar->changeSelectTab(ar->tabItems[0]);
  clock.runUntilIdle();
  fadeClock.advance(50);
  const double beautyLeft = page.contentOpacity(page.beautyContent());
  EXPECT_NEAR(beautyLeft, 0.75, 0.1);
  ar->changeSelectTab(ar->tabItems[1]);
  clock.runUntilIdle();
  EXPECT_DOUBLE_EQ(page.contentOpacity(page.beautyContent()), beautyLeft);
  fadeClock.advance(20);
  EXPECT_TRUE(page.backgroundContent()->isVisible());
  fadeClock.advance(200);
  EXPECT_EQ(page.shownContent(), page.beautyContent());
  EXPECT_FALSE(page.backgroundContent()->isVisible());
}

TEST_F(AudioPageTest, TheCheckBoxAnswersTabSpaceAndEnterAsAClick) {
  QWidget window;
  std::vector<bool> changes;
  auto* before = new CustomCheckbox(false, [](bool) {}, &window);
  auto* box = new CustomCheckbox(false, [&](bool v) { changes.push_back(v); }, &window);
  box->move(40, 0);
  window.show();
  QApplication::setActiveWindow(&window);
  before->setFocus(Qt::TabFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(box->hasFocus());
  EXPECT_EQ(box->fillColor(), QColor::fromRgba(CustomCheckbox::kTicked)) << "focused, unticked";
  QTest::keyClick(box, Qt::Key_Space);
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClick(box, Qt::Key_Enter);
  QTest::keyClick(box, Qt::Key_A);
  EXPECT_EQ(changes, (std::vector<bool>{true, true, true}));
  box->setValue(true);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(changes.back(), false);
  box->clearFocus();
  box->setValue(false);
  EXPECT_EQ(box->fillColor(), QColor::fromRgba(CustomCheckbox::kUnticked));
}

// The box asks the main engine for the opposite of the meeting's state and
// changes only when the meeting's state comes back.
TEST_F(AudioPageTest, TheWatermarkBoxFollowsTheMeetingNotTheClick) {
  WatermarkSettingDetailPage tab(model);
  tab.show();
  EXPECT_EQ(tab.size(), QSize(480, 520));
  QImage picture(tab.size(), QImage::Format_ARGB32);
  tab.render(&picture);
  EXPECT_EQ(picture.pixel(2, 2), 0xFF303033u);
  EXPECT_EQ(picture.pixel(477, 517), 0xFF303033u);

  CustomCheckbox* box = tab.checkbox();
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(synced("set_share_water_mark"), (std::vector<Json>{Json{{"on", true}}}));
  EXPECT_FALSE(box->value()) << "not at the click";

  auto& settings = *ConfEngineStateUtil::instance().videoSetting;
  settings.updateConfFromVoipMain(
      Json{{"conf_info", {{"cid", ConfEngineBase::_currentConf().cid}, {"isOpenWatermark", true}}}});
  EXPECT_TRUE(box->value());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(synced("set_share_water_mark").back(), (Json{{"on", false}}));
}

// The box is filled with its state's colour inside a 1-pixel black side:
// unticked grey, also under the pointer; blue while pressed or ticked.
TEST_F(AudioPageTest, TheCheckBoxFillsWithItsStatesColourInsideABlackSide) {
  QWidget window;
  // Takes the focus the window's activation gives its first widget.
  auto* first = new QWidget(&window);
  first->setFocusPolicy(Qt::StrongFocus);
  auto* box = new CustomCheckbox(false, [](bool) {}, &window);
  box->move(20, 20);
  window.resize(100, 100);
  window.show();
  QApplication::setActiveWindow(&window);
  first->setFocus();
  auto drawn = [&] {
    QImage image(box->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  const int mid = box->width() / 2;
  QTest::mouseMove(box, QPoint(mid, mid));
  EXPECT_EQ(box->fillColor(), QColor::fromRgba(CustomCheckbox::kUnticked));
  QImage unticked = drawn();
  EXPECT_EQ(unticked.pixel(mid, mid), CustomCheckbox::kUnticked) << "under the pointer";
  EXPECT_EQ(unticked.pixel(mid, 0), 0xFF000000u) << "the side";

  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(mid, mid));
  EXPECT_EQ(box->fillColor(), QColor::fromRgba(CustomCheckbox::kTicked));
  EXPECT_EQ(drawn().pixel(mid, mid), CustomCheckbox::kTicked) << "pressed";
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(mid, mid));

  box->setValue(true);
  QImage ticked = drawn();
  EXPECT_EQ(ticked.pixel(mid, 3), CustomCheckbox::kTicked);
  EXPECT_EQ(ticked.pixel(mid, 0), 0xFF000000u);
}

// The watermark box and the device box take a tap as the toolkit does: a
// press that stays within the slop of where it went down, wherever it is
// let go; a press dragged off and back, or begun elsewhere, is none.
TEST_F(SettingPageTest, TheWatermarkAndDeviceBoxesTakeATapThatStaysNear) {
  sync({0, 1, 2, 3}, 0, true);
  window_events::Pointer pointer(*page);
  pointer.click(*page->tabBar(), QPointF(page->tabBar()->itemRect(2).center()));
  clock.runUntilIdle();
  auto* tab = shown<WatermarkSettingDetailPage>();
  ASSERT_NE(tab, nullptr);
  const CustomCheckbox& box = *tab->checkbox();
  const QPointF mid(box.width() / 2.0, box.height() / 2.0);
  const auto asked = [&] { return synced("set_share_water_mark").size(); };

  struct Case {
    const char* name;
    QPointF down, up;
    bool dragOff;
    size_t taps;
  };
  const Case cases[] = {
      {"a click", mid, mid, false, 1},
      {"let go 10 beside the box", mid, mid + QPointF(box.width() / 2.0 + 10, 0), false, 1},
      {"dragged 40 off and back", mid, mid, true, 0},
      {"begun 60 away, let go on the box", mid + QPointF(60, 0), mid, false, 0},
  };
  for (const Case& c : cases) {
    const size_t before = asked();
    pointer.move(box, c.down);
    pointer.press(box, c.down);
    if (c.dragOff) {
      pointer.dragTo(box, c.down, c.down + QPointF(40, 0));
      pointer.dragTo(box, c.down + QPointF(40, 0), c.down);
    }
    pointer.dragTo(box, c.down, c.up);
    pointer.release(box, c.up);
    clock.runUntilIdle();
    EXPECT_EQ(asked() - before, c.taps) << c.name;
  }

  QWidget window;
  window.resize(400, 100);
  std::vector<QRectF> taps;
  auto* combo = new CustomComboxWidget(318, [&](QRectF r) { taps.push_back(r); }, nullptr, &window);
  combo->move(20, 30);
  window.show();
  window_events::Pointer onCombo(window);
  const QPointF arrow(318 - 8 - 9, 18);
  for (const Case& c : cases) {
    const size_t before = taps.size();
    const QPointF down = c.down == mid ? arrow : arrow + QPointF(-60, 40);
    const QPointF up = c.up == mid ? arrow : arrow + QPointF(0, 18);
    onCombo.move(*combo, down);
    onCombo.press(*combo, down);
    if (c.dragOff) {
      onCombo.dragTo(*combo, down, down + QPointF(-40, 0));
      onCombo.dragTo(*combo, down + QPointF(-40, 0), down);
    }
    onCombo.dragTo(*combo, down, up);
    onCombo.release(*combo, up);
    EXPECT_EQ(taps.size() - before, c.taps) << "combo: " << c.name;
  }
  EXPECT_EQ(taps.front(), QRectF(20, 30, 318, 36));
}

// The combo box reports its own rectangle in the window wherever it sits,
// also after the window changed, from a tap on the box or on the arrow.
TEST_F(AudioPageTest, TheComboBoxReportsItsRectangleInTheWindow) {
  QWidget window;
  window.resize(600, 400);
  auto* holder = new QWidget(&window);
  holder->setGeometry(40, 30, 500, 300);
  std::vector<QRectF> taps;
  auto* combo = new CustomComboxWidget(318, [&](QRectF r) { taps.push_back(r); }, nullptr, holder);
  combo->move(10, 20);
  window.show();
  EXPECT_EQ(combo->size(), QSize(318, 36));
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(20, 18));
  window.resize(800, 600);
  holder->move(120, 200);
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(318 - 8 - 9, 18));
  EXPECT_EQ(taps, (std::vector<QRectF>{QRectF(50, 50, 318, 36), QRectF(130, 220, 318, 36)}));
}

TEST_F(AudioPageTest, TheBeautyTrackRunsTheSliderEdgeToEdge) {
  ZelkArSettingPage beauty(ar, model);
  beauty.show();
  SettingSlider* slider = beauty.slider();
  const SliderStyle style = ControlTheme::of(slider->state()).sliderTheme;
  ASSERT_TRUE(style.trackShape);
  const QRectF track = style.trackShape->getPreferredRect(style, slider->state()->size());
  // The caps at 0..8 and 424..434 of the row meet the track's ends.
  const QPointF row = slider->state()->mapTo(slider->parentWidget(), QPointF());
  EXPECT_EQ(track.translated(row), QRectF(8, 13, 416, 4));
}

// At 0 and at 100 the thumb's centre is on the track's end: the whole thumb
// shows, half of it past the slider over the row's cap.
TEST_F(AudioPageTest, TheBeautyThumbShowsWholeAtTheTracksEnds) {
  struct Case {
    bool on;
    int value;
    int x;  // in the slider row; the thumb's centre is at 8 or 424, y 15
    QColor colour;
  };
  const QColor offRing(0x47, 0x47, 0x4A), offCentre(0x6A, 0x6A, 0x6B), blue(0x4D, 0x88, 0xFF);
  const Case cases[] = {
      {false, 0, 1, offRing}, {false, 0, 4, offCentre},    {false, 0, 12, offCentre},
      {true, 100, 430, blue}, {true, 100, 428, Qt::white}, {true, 100, 420, Qt::white},
      {true, 0, 1, blue},
  };
  for (const Case& c : cases) {
    ar->arSkinOpen = c.on;
    ar->currentArTypeItem->value = c.value;
    // On the beauty tab from the start: a later change of tab would fade.
    ar->changeSelectTabEx(true);
    ZelkArSettingPage beauty(ar, model);
    beauty.resize(480, 520);
    beauty.show();
    clock.runUntilIdle();
    const QWidget* row = beauty.slider()->parentWidget();
    ASSERT_TRUE(row->isVisible());
    const QImage shot = beauty.grab().toImage();
    const QPoint at = row->mapTo(&beauty, QPoint(c.x, 15));
    const QColor got(shot.pixel(at));
    // Anti-aliasing may shade a ring's pixel a little.
    const int off =
        std::max({std::abs(got.red() - c.colour.red()), std::abs(got.green() - c.colour.green()),
                  std::abs(got.blue() - c.colour.blue())});
    EXPECT_LE(off, 6) << c.on << " " << c.value << " at " << c.x << ": "
                      << got.name().toStdString();
  }
}

TEST_F(AudioPageTest, TheFrameShowsTheTestPreviewAndTheTabsUnderline) {
  QWidget holder;
  auto* preview = ArSettingPageFrame::_buildVideoRender(ar, &holder);
  auto* bar = static_cast<ArSettingTabBar*>(ArSettingPageFrame::_buildSettingTabBar(ar, &holder));
  holder.show();
  EXPECT_EQ(preview->size(), QSize(432, 242));
  EXPECT_EQ(bar->size(), QSize(432, 44));
  run(ar->createRender());
  clock.runUntilIdle();
  auto* shown = preview->findChild<ZelkMeetingVideoPreviewWidget*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(ar->previewTextureId.value().has_value());
  EXPECT_EQ(shown->shownView(),
            ZelkTeklSdkPreviewWrapper::instance().queryRenderView(ar->previewTextureId.value()));
  // A new camera state builds the preview again.
  ar->changeMirror(false);
  EXPECT_NE(preview->findChild<ZelkMeetingVideoPreviewWidget*>(), nullptr);

  EXPECT_EQ(bar->underlineRect().width(), 128) << "English, virtual background";
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->entryRect(1).center());
  EXPECT_EQ(ar->currentTab.index, 1);
  EXPECT_EQ(bar->underlineRect().width(), 46);
  EXPECT_EQ(bar->entryRect(1).left(), bar->entryRect(0).right() + 1 + 16);

  // The names stand 20 below the bar's top in lines 1.1 high; the underline
  // is 6 under the line, above the bar's bottom line.
  QImage shot(bar->size(), QImage::Format_RGB32);
  shot.fill(Qt::black);
  bar->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  const int x = bar->underlineRect().center().x();
  std::vector<int> blue;
  for (int y = 0; y < shot.height(); ++y)
    if (QColor(shot.pixel(x, y)) == QColor(0x4D, 0x88, 0xFF)) blue.push_back(y);
  EXPECT_EQ(blue, (std::vector<int>{41, 42}));
  EXPECT_EQ(QColor(shot.pixel(x, 43)), QColor(0x3F, 0x3F, 0x42));
  int inkTop = -1;
  const QRect name = bar->entryRect(1);
  for (int y = 0; y < 40 && inkTop < 0; ++y)
    for (int i = name.left(); i < name.right(); ++i)
      if (QColor(shot.pixel(i, y)).lightness() > 150) {
        inkTop = y;
        break;
      }
  EXPECT_GE(inkTop, 20) << "no ink above the names' line";
}

// The preview is clipped to corners of radius 5, the same at the top and at
// the bottom: from each corner's outer row inwards the page shows through 3,
// 1 and 1 pixels, then none.
TEST_F(AudioPageTest, ThePreviewsFourCornersAreRoundedAlike) {
  QWidget holder;
  holder.setAutoFillBackground(true);
  QPalette ground = holder.palette();
  ground.setColor(QPalette::Window, QColor(0x00, 0xFF, 0x00));
  holder.setPalette(ground);
  holder.resize(452, 262);
  auto* preview = ArSettingPageFrame::_buildVideoRender(ar, &holder);
  preview->move(10, 10);
  holder.show();
  run(ar->createRender());
  clock.runUntilIdle();
  const QImage shot = holder.grab().toImage();
  const int insets[] = {3, 1, 1, 0};
  const QRect box = preview->geometry();
  for (const bool top : {true, false}) {
    for (const bool left : {true, false}) {
      for (int row = 0; row < 4; ++row) {
        const int y = top ? box.top() + row : box.bottom() - row;
        const int step = left ? 1 : -1;
        const int edge = left ? box.left() : box.right();
        const int inset = insets[row];
        const std::string where = std::string(top ? "top " : "bottom ") +
                                  (left ? "left" : "right") + " row " + std::to_string(row);
        if (inset > 0) {
          EXPECT_EQ(QColor(shot.pixel(edge + step * (inset - 1), y)), QColor(0x00, 0xFF, 0x00))
              << where;
        }
        EXPECT_NE(QColor(shot.pixel(edge + step * inset, y)), QColor(0x00, 0xFF, 0x00)) << where;
      }
    }
  }
}

// The page's own controls: the "new" badges of default pictures 1
// and 2, the delete icon that only own pictures offer under the pointer,
// and the beauty slider.
class ArPageControlsTest : public SettingsEngineTest {
 protected:
  ArPageControlsTest() {
    ar = std::make_shared<ZelkArSettingViewModel>();
    ar->arBgLocalPath = files.filePath("defaults").toStdString();
    model = ConfSettingViewModel::create(ar);
    run(ar->init(""));
    ar->setUserBgPath(files.filePath("user").toStdString());
  }
  static ZelkArBgTile* tileOf(const ZelkArSettingPage& page, ZelkArBgKind kind, int picId = -1) {
    for (ZelkArBgTile* tile : page.tiles())
      if (tile->tile()->bgKind == kind && (picId < 0 || tile->tile()->picId == picId)) return tile;
    return nullptr;
  }
  // Whether anything but the bare face shows where the badge stands: 12
  // from the face's right, 6 from its top.
  static bool showsBadge(ZelkArBgTile* tile) {
    const QImage shot = tile->grab().toImage();
    for (int y = 4 + 6; y < 4 + 6 + 12; ++y)
      for (int x = 98 - 12 - 20; x < 98 - 12; ++x)
        if (QColor(shot.pixel(x, y)) != QColor(0x3F, 0x3F, 0x42)) return true;
    return false;
  }
  static void hover(QWidget* tile, bool enter) {
    if (enter) {
      QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
      QApplication::sendEvent(tile, &event);
    } else {
      QEvent event(QEvent::Leave);
      QApplication::sendEvent(tile, &event);
    }
  }
  std::optional<bool> stored(const std::string& key) {
    auto* store = engine::testing::awaitTask(clock, ZelkAppConfigStorage::getInstanceOnPlatform());
    return engine::testing::awaitTask(clock, store->getBool(key));
  }
  std::shared_ptr<ZelkArSettingViewModel> ar;
  std::shared_ptr<ConfSettingViewModel> model;
};

// With beauty off the slider shows 0 and does not move; on, it shows the
// current type's strength and a press sets it, the release stores it.
TEST_F(ArPageControlsTest, TheBeautySliderMovesOnlyWhileBeautyIsOn) {
  ZelkArSettingPage page(ar, model);
  page.show();
  clock.runUntilIdle();
  // The background tab offers the mirror only; the beauty tab both.
  const auto boxes = [](QWidget* content) {
    int n = 0;
    for (QWidget* w : content->findChildren<QWidget*>())
      n += dynamic_cast<CustomCheckbox*>(w) != nullptr;
    return n;
  };
  EXPECT_EQ(boxes(page.backgroundContent()), 1);
  EXPECT_EQ(page.mirrorBox()->parentWidget(), page.backgroundContent());
  EXPECT_EQ(boxes(page.beautyContent()), 2);
  EXPECT_EQ(page.beautyBox()->parentWidget(), page.beautyContent());
  ASSERT_NE(ar->currentArTypeItem, nullptr);
  ar->currentArTypeItem->value = 45;
  ar->notifyListeners();
  CustomSliderState* slider = page.slider()->state();
  const QPoint middle(slider->width() / 2, slider->height() / 2);
  ASSERT_FALSE(ar->arSkinOpen);
  EXPECT_EQ(slider->widget().value, 0);
  EXPECT_EQ(page.defaultMarkColour(), QColor(0x6A, 0x6A, 0x6B));
  QTest::mouseClick(slider, Qt::LeftButton, {}, middle);
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentArTypeItem->value, 45);
  EXPECT_EQ(slider->widget().value, 0);

  // Turned on, it shows the stored strength of the first type.
  run(ar->changeArSkinOpen(true));
  clock.runUntilIdle();
  ASSERT_EQ(ar->currentArTypeItem, ar->arTypeItems.front());
  EXPECT_EQ(slider->widget().value, ar->currentArTypeItem->value);
  EXPECT_EQ(slider->widget().value, 30);
  QTest::mouseClick(slider, Qt::LeftButton, {}, middle);
  clock.runUntilIdle();
  EXPECT_NEAR(ar->currentArTypeItem->value, 50, 1);
  EXPECT_NEAR(slider->widget().value, 50, 1);
  EXPECT_EQ(page.defaultMarkColour(), QColor(0x59, 0x93, 0xFF));
}

TEST_F(ArPageControlsTest, EachNewBadgeStaysUntilItsOwnPictureIsTapped) {
  {
    ZelkArSettingPage page(ar, model);
    page.show();
    clock.runUntilIdle();
    ZelkArBgTile* first = tileOf(page, ZelkArBgKind::defaultPicture, 1);
    ZelkArBgTile* second = tileOf(page, ZelkArBgKind::defaultPicture, 2);
    ZelkArBgTile* third = tileOf(page, ZelkArBgKind::defaultPicture, 3);
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(showsBadge(first));
    EXPECT_TRUE(showsBadge(second));
    EXPECT_FALSE(showsBadge(third)) << "only pictures 1 and 2 are new";

    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(40, 30));
    clock.runUntilIdle();
    EXPECT_EQ(ar->currentBgItem, first->tile());
    EXPECT_EQ(stored("EnabledBGNewGuide1"), std::optional<bool>(true));
    EXPECT_EQ(stored("EnabledBGNewGuide2"), std::nullopt);
    // The grid is built again from the next notify on.
    ZelkArBgTile* firstNow = tileOf(page, ZelkArBgKind::defaultPicture, 1);
    ZelkArBgTile* secondNow = tileOf(page, ZelkArBgKind::defaultPicture, 2);
    EXPECT_FALSE(showsBadge(firstNow));
    EXPECT_TRUE(showsBadge(secondNow));
  }
  // A page built later reads what was stored.
  ZelkArSettingPage again(ar, model);
  again.show();
  clock.runUntilIdle();
  EXPECT_FALSE(showsBadge(tileOf(again, ZelkArBgKind::defaultPicture, 1)));
  EXPECT_TRUE(showsBadge(tileOf(again, ZelkArBgKind::defaultPicture, 2)));
}

TEST_F(ArPageControlsTest, OnlyAnOwnPictureUnderThePointerOffersItsDeleteIcon) {
  pickNext(picture("mine.png", 100, 100));
  run(ar->changeSelectBgItem(ar->bgItems.back(), nullptr));
  clock.runUntilIdle();
  ASSERT_EQ(ar->selectCount(), 1);
  ZelkArSettingPage page(ar, model);
  page.show();
  clock.runUntilIdle();
  ZelkArBgTile* picture = tileOf(page, ZelkArBgKind::defaultPicture, 3);
  ASSERT_NE(picture, nullptr);
  hover(picture, true);
  EXPECT_FALSE(picture->tile()->isShowDelete);
  QTest::mouseClick(picture, Qt::LeftButton, {}, picture->deleteIconRect().center());
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentBgItem, picture->tile()) << "a tap there only selects it";

  ZelkArBgTile* mine = tileOf(page, ZelkArBgKind::ownPicture);
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(mine->tile()->isShowDelete);
  hover(mine, true);
  EXPECT_TRUE(mine->tile()->isShowDelete);
  hover(mine, false);
  EXPECT_FALSE(mine->tile()->isShowDelete);
  hover(mine, true);
  QTest::mouseClick(mine, Qt::LeftButton, {}, mine->deleteIconRect().center());
  clock.runUntilIdle();
  EXPECT_EQ(ar->selectCount(), 0);
  EXPECT_EQ(tileOf(page, ZelkArBgKind::ownPicture), nullptr);
}

// Tabs and tiles take a left press that stays near, on the entry or tile
// it went down on, whatever lies under the release.
TEST_F(ArPageControlsTest, TabsAndTilesTakeALeftPressThatStaysNearThroughTheWindow) {
  ZelkArSettingPage page(ar, model);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  clock.runUntilIdle();
  ArSettingTabBar* bar = nullptr;
  for (QWidget* w : page.findChildren<QWidget*>())
    if (auto* b = dynamic_cast<ArSettingTabBar*>(w)) bar = b;
  ASSERT_NE(bar, nullptr);
  window_events::Pointer pointer(page);
  const auto entry = [&](int i, QPointF offset = {}) {
    return QPointF(bar->entryRect(i).center()) + offset;
  };
  ASSERT_EQ(ar->currentTab.index, 0);
  pointer.move(*bar, entry(0));
  pointer.press(*bar, entry(0));
  pointer.move(*bar, entry(1));
  pointer.release(*bar, entry(1));
  pointer.click(*bar, entry(1), Qt::RightButton);
  pointer.move(*bar, entry(1));
  pointer.press(*bar, entry(1));
  pointer.dragTo(*bar, entry(1), entry(1, {0, -40}));
  pointer.dragTo(*bar, entry(1, {0, -40}), entry(1));
  pointer.release(*bar, entry(1));
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentTab.index, 0) << "let go on another entry, the right button, a drag";
  pointer.click(*bar, entry(1));
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentTab.index, 1);
  // Down at the foot of the first entry, up 8 lower, under the bar.
  const QPointF foot(bar->entryRect(0).center().x(), bar->height() - 2);
  pointer.move(*bar, foot);
  pointer.press(*bar, foot);
  pointer.move(*bar, foot + QPointF(0, 8));
  pointer.release(*bar, foot + QPointF(0, 8));
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentTab.index, 0) << "the entry the press went down on";

  clock.runUntilIdle();
  // The grid is built again on every notify: each step finds its tile anew.
  const auto none = [&] { return tileOf(page, ZelkArBgKind::none); };
  const auto blur = [&] { return tileOf(page, ZelkArBgKind::blur); };
  ASSERT_TRUE(none() && blur());
  ASSERT_EQ(ar->currentBgItem, nullptr);
  const QPointF middle(40, 30);
  pointer.click(*blur(), middle, Qt::RightButton);
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentBgItem, nullptr) << "the right button";
  pointer.move(*none(), middle);
  pointer.press(*none(), middle);
  pointer.dragTo(*none(), middle, middle + QPointF(0, 40));
  pointer.dragTo(*none(), middle + QPointF(0, 40), middle);
  pointer.release(*none(), middle);
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentBgItem, nullptr) << "dragged away and back";
  pointer.move(*none(), middle);
  pointer.press(*none(), middle);
  pointer.move(*blur(), middle);
  pointer.release(*blur(), middle);
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentBgItem, nullptr) << "let go on another tile";
  pointer.click(*blur(), middle);
  clock.runUntilIdle();
  ASSERT_NE(ar->currentBgItem, nullptr);
  EXPECT_EQ(ar->currentBgItem->bgKind, ZelkArBgKind::blur);
  const QPointF edge(40, none()->height() - 2);
  pointer.move(*none(), edge);
  pointer.press(*none(), edge);
  pointer.move(*none(), edge + QPointF(0, 8));
  pointer.release(*none(), edge + QPointF(0, 8));
  clock.runUntilIdle();
  ASSERT_NE(ar->currentBgItem, nullptr);
  EXPECT_EQ(ar->currentBgItem->bgKind, ZelkArBgKind::none) << "up just below the tile";
}

// The slider and an own picture under the user's pointer, through the
// window: a drag past both ends is held in range, the wheel changes
// nothing, and the delete icon comes with the pointer.
TEST_F(ArPageControlsTest, TheSliderAndAnOwnPictureFollowThePointerThroughTheWindow) {
  // Without the default pictures the own one stands in the first row.
  ar->arBgLocalPath.clear();
  run(ar->init(""));
  pickNext(picture("mine.png", 100, 100));
  run(ar->changeSelectBgItem(ar->bgItems.back(), nullptr));
  clock.runUntilIdle();
  run(ar->changeArSkinOpen(true));
  clock.runUntilIdle();
  ZelkArSettingPage page(ar, model);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  clock.runUntilIdle();
  window_events::Pointer pointer(page);

  ar->changeSelectTabEx(true);
  clock.runUntilIdle();
  CustomSliderState* slider = page.slider()->state();
  ASSERT_TRUE(slider->isVisible());
  const QPointF middle(slider->width() / 2.0, slider->height() / 2.0);
  pointer.move(*slider, middle);
  EXPECT_TRUE(model->pointerOnSlider);
  pointer.wheel(*slider, middle, {0, 120});
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentArTypeItem->value, 30) << "the wheel";
  pointer.press(*slider, middle);
  pointer.dragTo(*slider, middle, {-60, middle.y()});
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentArTypeItem->value, 0) << "past the left end";
  pointer.dragTo(*slider, {-60, middle.y()}, {slider->width() + 60.0, middle.y()});
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentArTypeItem->value, 100) << "past the right end";
  pointer.dragTo(*slider, {slider->width() + 60.0, middle.y()}, middle);
  pointer.release(*slider, middle);
  clock.runUntilIdle();
  EXPECT_NEAR(ar->currentArTypeItem->value, 50, 1) << "and back";
  EXPECT_EQ(ar->beautyProgress[ar->currentArTypeItem->progressKey()],
            ar->currentArTypeItem->value)
      << "stored on release";
  pointer.move(page, {240, 20});
  EXPECT_FALSE(model->pointerOnSlider);

  ar->changeSelectTabEx(false);
  clock.runUntilIdle();
  const auto mine = [&] { return tileOf(page, ZelkArBgKind::ownPicture); };
  ASSERT_NE(mine(), nullptr);
  ASSERT_TRUE(mine()->isVisible());
  pointer.move(*mine(), {40, 30});
  EXPECT_TRUE(mine()->tile()->isShowDelete);
  pointer.move(page, {240, 20});
  EXPECT_FALSE(mine()->tile()->isShowDelete);
  pointer.move(*mine(), {40, 30});
  const QPointF icon = QPointF(mine()->deleteIconRect().center());
  pointer.move(*mine(), icon);
  pointer.press(*mine(), icon);
  pointer.move(page, {240, 20});
  pointer.release(page, {240, 20});
  clock.runUntilIdle();
  EXPECT_EQ(ar->selectCount(), 1) << "pressed on the icon, let go far away";
  pointer.click(*mine(), icon);
  clock.runUntilIdle();
  EXPECT_EQ(ar->selectCount(), 0);
  EXPECT_EQ(mine(), nullptr);
}


// The tile grid bounces at its ends under a trackpad through the window and
// springs back when the gesture ends; a mouse wheel stops at the end.
TEST_F(ArPageControlsTest, TheTileGridBouncesPastItsEndsUnderATrackpad) {
  ZelkArSettingPage page(ar, model);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  clock.runUntilIdle();
  ASSERT_FALSE(page.tiles().empty());
  QScrollArea* grid = nullptr;
  for (QWidget* w = page.tiles().front(); w && !grid; w = w->parentWidget())
    grid = qobject_cast<QScrollArea*>(w);
  ASSERT_NE(grid, nullptr);
  QWidget& viewport = *grid->viewport();
  ASSERT_EQ(viewport.size(), QSize(430, 132));
  const int extent = std::max(0, grid->widget()->height() - 132);
  ASSERT_GT(extent, 0) << "more rows than the area shows";
  auto top = [&] { return grid->widget()->mapTo(&viewport, QPoint()).y(); };
  auto spring = [&](int64_t ms) {
    clock.advance(ms);
    QApplication::processEvents();
  };
  window_events::Pointer pointer(page);
  const QPointF at(200, 60);

  pointer.wheel(viewport, at, QPoint(0, 120));
  EXPECT_EQ(top(), 0) << "a wheel notch at the top";
  bounce_checks::expectPullsPastBothEnds(pointer, viewport, at, top, extent, 30, spring);
  pointer.wheel(viewport, at, QPoint(0, -120));
  EXPECT_EQ(top(), -extent) << "a wheel notch at the bottom";
}

}  // namespace
