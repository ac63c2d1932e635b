// The beauty tab's state against a real key-value store, real picture files
// and the RTC stand-in: what reaches the preview, the store, the main
// meeting engine and the host.
#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "app/meeting/model/config/ar_config_logic.h"
#include "app/meeting/windows/settings/tests/settings_engine_fixture.h"

namespace {

using namespace settings_testing;

// Each test gets a new model, and the constructor only names its folders. Init is left to
// initModel, so a test can seed the store first, as the pruning test does.
class ArSettingModelTest : public SettingsEngineTest {
 protected:
  ArSettingModelTest() {
    model = std::make_shared<ZelkArSettingViewModel>();
    userFolder = files.filePath("user").toStdString();
    model->arBgLocalPath = files.filePath("defaults").toStdString();
  }
  // Init runs to its end before the own folder is set, so whatever init does to the stored
  // pictures works from their stored paths alone.
  void initModel(const std::string& camera = "") {
    run(model->init(camera));
    model->setUserBgPath(userFolder);
  }
  // The order is the grid's order, so back() is the kind of the last tile.
  std::vector<ZelkArBgKind> kinds() const {
    std::vector<ZelkArBgKind> out;
    for (const auto& tile : model->bgItems) out.push_back(tile->bgKind);
    return out;
  }
  // Reads through ArConfigLogic and not through the model, so a change the model forgot to store
  // shows up as a difference.
  std::vector<std::string> storedPictures() {
    return {engine::testing::awaitTask(clock, ArConfigLogic::getARVirtualBgPicturePath())};
  }
  std::string storedSelection() {
    return engine::testing::awaitTask(clock, ArConfigLogic::getARVirtualBgSelectedItem())
        .value_or("<none>");
  }
  // Only right while fewer than ten own pictures exist. At ten the add tile is gone, the last tile
  // is an own picture, and add() would select that one.
  ArBgTile addTile() const { return model->bgItems.back(); }
  // Adds the picture at `path` through the add tile; the toast shown, if any.
  std::string add(const std::string& path) {
    // The answer has to be queued before the tap, because the operation asks the picker while it
    // runs.
    pickNext(path);
    run(model->changeSelectBgItem(addTile(), &view));
    return takeToast();
  }

  std::shared_ptr<ZelkArSettingViewModel> model;
  std::string userFolder;
  QWidget view;
};

TEST_F(ArSettingModelTest, FirstUseShowsTheDefaultsAndSendsTheMirrorAgain) {
  initModel();
  EXPECT_EQ(model->currentBgItem, nullptr);
  EXPECT_FALSE(model->arSkinOpen);
  EXPECT_TRUE(model->isMirror);
  EXPECT_TRUE(model->cameraState.value().mirror);
  for (const auto& item : model->arTypeItems) EXPECT_EQ(item->value, 30);
  // None, blur, eleven default pictures and the add tile: 1 + 1 + 11 + 1 = 14. The defaults sit at
  // 2 to 12, so a default's picId is its index less one.
  ASSERT_EQ(model->bgItems.size(), 14u);
  EXPECT_EQ(model->bgItems[0]->bgKind, ZelkArBgKind::none);
  EXPECT_EQ(model->bgItems[1]->bgKind, ZelkArBgKind::blur);
  EXPECT_EQ(model->bgItems[2]->path, model->arBgLocalPath + "/videoconf_setting_photo_1.jpg");
  EXPECT_EQ(model->bgItems[12]->picId, 11);
  EXPECT_EQ(model->bgItems[13]->bgKind, ZelkArBgKind::add);
  EXPECT_EQ(model->selectCount(), 0);
  EXPECT_EQ(synced("set_mirror"), (std::vector<Json>{Json{{"on", true}}}));
  EXPECT_EQ(hostMessages("mirror"), (std::vector<Json>{Json{{"on", true}}}));
  EXPECT_TRUE(synced("set_virtual_bg").empty()) << "nothing chosen, nothing applied";
  EXPECT_TRUE(QDir(QString::fromStdString(userFolder)).exists());
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ArSettingModelTest, PicturesAreCheckedByTheirSizeBeforeTheyAreAdded) {
  initModel();
  QFile broken(files.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The bytes open with the PNG signature but no header follows, so the name and the first bytes
  // look right and only reading the picture shows that it is broken.
  broken.write("\x89PNG\r\n\x1a\nnot really a picture");
  broken.close();
  const S s = S::current();
  struct Case {
    const char* name;
    int w, h;
    std::string toast;
  };
  // 64 is accepted and 63 is refused on one side alone, so both sides must reach 64. The 50 × 5000
  // picture gets the minimum message although its height exceeds the 4001 refused above it, so a
  // side that is too short is reported first.
  const std::vector<Case> cases = {
      {"min.png", 64, 64, ""},
      {"narrow.png", 63, 100, s.conf_setting_virtualBG_min()},
      {"wide.png", 4001, 100, s.conf_setting_virtualBG_max()},
      {"tall.png", 50, 5000, s.conf_setting_virtualBG_min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add(picture(c.name, c.w, c.h)), c.toast) << c.name;
  }
  EXPECT_EQ(add(broken.fileName().toStdString()), s.conf_setting_virtualBG_invalid_format());
  EXPECT_EQ(add(files.filePath("gone.png").toStdString()),
            s.conf_setting_virtualBG_invalid_format());
  // The picker answering nothing ends the operation silently.
  EXPECT_EQ(add(""), "");

  // Only the 64 × 64 picture was taken: copied under its content's MD5.
  ASSERT_EQ(model->uploadPicPaths.size(), 1u);
  const std::string copy = model->uploadPicPaths[0];
  EXPECT_EQ(QFileInfo(QString::fromStdString(copy)).absolutePath().toStdString(), userFolder);
  // 32 hexadecimal digits of the MD5 and the four characters of ".png".
  EXPECT_EQ(QFileInfo(QString::fromStdString(copy)).fileName().size(), 32 + 4);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(copy)));
  EXPECT_EQ(storedPictures(), model->uploadPicPaths);
  EXPECT_EQ(storedSelection(), copy);
  EXPECT_EQ(model->currentBgItem->path, copy);
  EXPECT_EQ(model->selectCount(), 1);
  // The meeting's own video follows the added picture.
  EXPECT_EQ(synced("set_virtual_bg"), (std::vector<Json>{Json{{"path", copy}}}));
  // Seven tries, one call: the six after min.png changed neither the preview nor the store nor the
  // main engine.
  EXPECT_EQ(rtcCount("setImageSeg"), 1);
  EXPECT_EQ(reports("20006.3.5").size(), 1u);
  EXPECT_EQ(kinds().back(), ZelkArBgKind::add);
  // New pictures go in before the add tile, which keeps the last place; the newest is therefore at
  // size − 2.
  EXPECT_EQ(model->bgItems[model->bgItems.size() - 2]->path, copy);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ArSettingModelTest, APictureWithinTheSidesIsTakenHoweverLargeItsFile) {
  initModel();
  // A 64 × 64 picture whose file runs past 64 MiB (bytes after its end).
  const std::string path = picture("long.png", 64, 64);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::Append));
  const QByteArray block(1 << 20, '\0');
  // 65 blocks of 1 MiB, one more than the 64 MiB mark. A PNG reader stops at the picture's end
  // chunk, so the zeros behind it do no harm.
  for (int i = 0; i < 65; ++i) ASSERT_EQ(file.write(block), block.size());
  file.close();
  EXPECT_EQ(add(path), "");
  ASSERT_EQ(model->uploadPicPaths.size(), 1u);
  // Equal sizes mean that the copy took the trailing bytes along: the file is copied as it is, not
  // decoded and written anew.
  EXPECT_EQ(QFileInfo(QString::fromStdString(model->uploadPicPaths[0])).size(), file.size());
}

// Copies are named by their content, so a second entry would point at the first one's file and
// deleting either would take it from both.
TEST_F(ArSettingModelTest, TheSamePictureTwiceIsRefused) {
  initModel();
  const std::string path = picture("same.png", 100, 100);
  EXPECT_EQ(add(path), "");
  EXPECT_EQ(add(path), S::current().conf_setting_virtualBG_exist());
  EXPECT_EQ(model->uploadPicPaths.size(), 1u);
}

TEST_F(ArSettingModelTest, TheTenthPictureTakesTheAddTileAndADeleteBringsItBack) {
  initModel();
  for (int i = 0; i < 10; ++i) {
    // The red part differs from picture to picture, 0 to 90. Equal colours would give equal
    // content, and the second add would be refused as a duplicate.
    const auto colour = QColor::fromRgb(10 * i, 20, 30);
    EXPECT_EQ(add(picture(QString("p%1.png").arg(i), 80, 80, colour)), "") << i;
  }
  EXPECT_EQ(model->selectCount(), 10);
  // 13 fixed tiles (none, blur and eleven defaults) and ten own ones. With the add tile still
  // there it would be 24.
  EXPECT_EQ(model->bgItems.size(), 13u + 10u);
  EXPECT_EQ(kinds().back(), ZelkArBgKind::ownPicture);
  const ArBgTile first = model->bgItems[13];
  run(model->deletePic(first));
  EXPECT_EQ(model->selectCount(), 9);
  EXPECT_EQ(kinds().back(), ZelkArBgKind::add);
  // The model asks the host to remove the file, once and by its path.
  EXPECT_EQ(hostMessages("removeItemAtPath"), (std::vector<Json>{Json{{"path", first->path}}}));
  EXPECT_EQ(reports("20006.3.6").size(), 1u);
}

TEST_F(ArSettingModelTest, DeletingTheSelectedPictureSelectsNoEffect) {
  initModel();
  ASSERT_EQ(add(picture("mine.png", 100, 100)), "");
  const ArBgTile mine = model->currentBgItem;
  ASSERT_NE(mine, nullptr);
  // Cleared so that the count below covers the delete alone and not the calls of init and of the
  // add.
  host.rtcCalls.clear();
  run(model->deletePic(mine));
  EXPECT_EQ(model->currentBgItem->bgKind, ZelkArBgKind::none);
  // The choice of no effect is written out, which differs from a store without any selection.
  EXPECT_EQ(storedSelection(), "VIRTUAL_BG_NONE");
  EXPECT_EQ(synced("set_virtual_bg").back(), (Json{{"path", "VIRTUAL_BG_NONE"}}));
  EXPECT_EQ(rtcCount("closeImageSeg"), 1);
  EXPECT_TRUE(model->uploadPicPaths.empty());
}

TEST_F(ArSettingModelTest, OnlyCopiesInsideTheOwnFolderAreRemoved) {
  initModel();
  // Without a folder the picture is used where it lies and never removed.
  model->setUserBgPath("");
  const std::string outside = picture("outside.png", 100, 100);
  ASSERT_EQ(add(outside), "");
  EXPECT_EQ(model->uploadPicPaths, std::vector<std::string>({outside}));
  run(model->deletePic(model->currentBgItem));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(outside)));

  // A path that only looks as if it were in the folder stays too.
  model->setUserBgPath(userFolder);
  // The text begins with the folder's path, but ".." leads to its parent. A plain prefix
  // comparison would take it as inside and have outside.png removed.
  const std::string sneaky = userFolder + "/../outside.png";
  model->uploadPicPaths = {sneaky};
  // uploadPicPaths was set directly, so the tiles must be built again before index 13, the first
  // place for own pictures, holds this one.
  model->updateVirtualBg("");
  run(model->deletePic(model->bgItems[13]));
  // No message was cleared since the start, so this covers both deletes of the test.
  EXPECT_TRUE(hostMessages("removeItemAtPath").empty());
  EXPECT_TRUE(model->uploadPicPaths.empty());
}

TEST_F(ArSettingModelTest, AMissingPictureIsPrunedAtInit) {
  const std::string kept = picture("kept.png", 100, 100);
  const std::string lost = files.filePath("lost.png").toStdString();
  // Seeded before init, with the missing picture first, so that pruning has to keep an entry that
  // follows a dropped one.
  engine::testing::awaitTask(clock, ArConfigLogic::setARVirtualBgPicturePath({lost, kept}));
  engine::testing::awaitTask(clock, ArConfigLogic::setARVirtualBgSelectedItem(kept));
  initModel();
  EXPECT_EQ(model->uploadPicPaths, std::vector<std::string>({kept}));
  // The shortened list is written back, so the next start doesn't meet the lost path again.
  EXPECT_EQ(storedPictures(), std::vector<std::string>({kept}));
  EXPECT_EQ(model->selectCount(), 1);
  ASSERT_NE(model->currentBgItem, nullptr);
  EXPECT_EQ(model->currentBgItem->path, kept);
  EXPECT_EQ(rtcCount("setImageSeg"), 1) << "the stored picture is applied to the preview";
}

TEST_F(ArSettingModelTest, TilesSelectStoreAndReport) {
  initModel();
  model->isLive = true;
  model->confId = "42";
  run(model->changeSelectBgItem(model->bgItems[1]));
  EXPECT_EQ(storedSelection(), "VIRTUAL_BG_BLUR");
  EXPECT_EQ(synced("set_virtual_bg").back(), (Json{{"path", "VIRTUAL_BG_BLUR"}}));
  ASSERT_EQ(reports("20006.3.3").size(), 1u);
  EXPECT_EQ(reports("20006.3.3")[0]["source"], "2");
  const ArBgTile second = model->bgItems[3];
  run(model->changeSelectBgItem(second));
  EXPECT_EQ(storedSelection(), second->path);
  // The same tile object becomes current, not an equal copy. The page relies on this, as a tile
  // finds out whether it is selected by comparing pointers.
  EXPECT_EQ(model->currentBgItem, second);
  EXPECT_EQ(reports("20006.3.7").at(0)["rep_type"], "show");
  const auto picked = reports("20006.3.4");
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[1]["picid"], 2);
  // Blur has no picture number and reports -1, while the default at index 3 reports 2.
  EXPECT_EQ(picked[0]["picid"], -1);
  // Default pictures match with or without the old asset folder in the text.
  ZelkArBgTypeItem tile{"images/meeting/arbg/a.jpg", ZelkArBgKind::defaultPicture};
  EXPECT_TRUE(tile.isItemSelected("a.jpg"));
  EXPECT_FALSE(tile.isItemSelected(""));
}

TEST_F(ArSettingModelTest, BeautyAppliesTheStoredStrengthsAndReportsTheTypes) {
  initModel();
  engine::testing::awaitTask(clock, ArConfigLogic::saveProgressToSharePref({{"white", 70}}));
  host.rtcCalls.clear();
  run(model->changeArSkinOpen(true));
  EXPECT_EQ(rtcCount("setFaceDetect"), 4);
  EXPECT_EQ(model->currentArTypeItem, model->arTypeItems[0]);
  // 70 was stored after init, so switching beauty on must read the store again; the value loaded
  // at init was 30.
  EXPECT_EQ(model->arTypeItems[1]->value, 70);
  EXPECT_EQ(synced("set_beauty"), (std::vector<Json>{Json{{"on", true}}}));
  const auto types = reports("20006.2.3");
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0]["type"], "1") << "smooth";
  EXPECT_EQ(types[0]["number"], "30");

  host.rtcCalls.clear();
  model->changeSelectArType(model->arTypeItems[1]);
  model->changeCurrentSelectValue(0);
  model->changeCurrentSelectValue(101);
  model->onSeekChangeEnd(55);
  clock.runUntilIdle();
  // Choosing the type applies nothing yet, as the first call already carries the 0. 101 is
  // dropped, and the drag's end at 55 makes the second call.
  EXPECT_EQ(rtcCount("setFaceDetect"), 2) << "0 is applied, 101 never";
  ASSERT_FALSE(host.rtcCalls.empty());
  EXPECT_NE(host.rtcCalls.front().find("\"value\":0.0"), std::string::npos)
      << host.rtcCalls.front();
  std::vector<std::string> codes;
  for (const auto& r : reports("20006.2.3")) codes.push_back(r["type"].get<std::string>());
  // The leading 1 comes from switching beauty on. The four calls above add just two reports
  // between them, so not every step of a drag is reported.
  EXPECT_EQ(codes, (std::vector<std::string>{"1", "2", "2"})) << "whitening reports 2";
  // What is stored is the value the drag ended on, not the 0 it passed through.
  EXPECT_EQ(engine::testing::awaitTask(clock, ArConfigLogic::getBeautyInitProgressValue())["white"],
            55);

  run(model->changeArSkinOpen(false));
  EXPECT_EQ(rtcCount("closeFaceDetect"), 1);
  EXPECT_EQ(model->arTypeItems[1]->value, 55) << "values are kept";
}

TEST_F(ArSettingModelTest, APreviewStillBeingPreparedIsStartedOnceMore) {
  // While the wrapper still prepares its test view it answers -3.
  auto& preview = ZelkTeklSdkPreviewWrapper::instance();
  // The preview wrapper is one shared instance. Pending work is run off first, or it could still
  // change the two fields set by hand below.
  clock.runUntilIdle();
  preview.testTextureId.reset();
  preview.creatingTestView = true;
  const char* preparing = "预览视图正在准备中";
  const int64_t start = clock.now();
  run(model->createRender());
  // One line for the first try and one for the repeat. The view is still not ready then, and no
  // third try follows.
  EXPECT_EQ(logCount(preparing), 2);
  EXPECT_GE(clock.now() - start, 300);
  EXPECT_EQ(logCount("获取流结果300之后，再次获取流,-3"), 1);
  // Once the view exists the preview starts at the first try.
  preview.creatingTestView = false;
  // Reset so that the counts below belong to the second run only.
  host.clearSent();
  run(model->createRender());
  EXPECT_EQ(logCount(preparing), 0);
  EXPECT_EQ(logCount("再次获取流"), 0);
  EXPECT_EQ(rtcCount("videoStartDeviceTest"), 1);
  EXPECT_EQ(model->previewTextureId.value(), preview.testTextureId);
}

// A new model previews no chosen camera, unmirrored; a copy replaces only
// the fields it is given.
TEST(CameraStateTest, CopyWithReplacesOnlyTheGivenFields) {
  const CameraState fresh;
  EXPECT_EQ(fresh, (CameraState{"", false}));
  const CameraState chosen{"cam-1", true};
  EXPECT_EQ(chosen.copyWith(), chosen);
  EXPECT_EQ(chosen.copyWith("cam-2"), (CameraState{"cam-2", true}));
  // nullopt keeps a field, which is how the mirror can be changed without naming the camera again.
  EXPECT_EQ(chosen.copyWith(std::nullopt, false), (CameraState{"cam-1", false}));
  EXPECT_EQ(chosen.copyWith("", false), (CameraState{"", false}));
}

TEST_F(ArSettingModelTest, MirrorAndCameraReachTheMainEngine) {
  initModel();
  // Init sends the mirror by itself, and that message would otherwise be counted with the change
  // below.
  host.clearSent();
  model->changeMirror(false);
  model->changeCameraDevID("cam-2");
  EXPECT_EQ(model->cameraState.value(), (CameraState{"cam-2", false}));
  EXPECT_EQ(synced("set_mirror"), (std::vector<Json>{Json{{"on", false}}}));
  EXPECT_EQ(synced("set_camera_device_id"), (std::vector<Json>{Json{{"deviceId", "cam-2"}}}));
  EXPECT_FALSE(engine::testing::awaitTask(clock, ArConfigLogic::getArVideoMirrorSwitch()));
  model->changeSelectTabEx(true);
  EXPECT_EQ(model->currentTab.index, 1);
  EXPECT_EQ(reports("20006.2.1").size(), 1u);
}

TEST_F(ArSettingModelTest, EachInitRunStartsOnTheFirstTabUnlessOneIsChosenWhileItWaits) {
  initModel();
  EXPECT_EQ(model->currentTab.index, 0);
  // The user's choice holds until the host reports a camera: that run starts
  // over on the first tab.
  model->changeSelectTabEx(true);
  EXPECT_EQ(model->currentTab.index, 1);
  run(model->init("cam-1"));
  EXPECT_EQ(model->currentTab.index, 0);
  // The snapshot that reports the camera locates the beauty tab in the same
  // turn: the run keeps it.
  auto again = model->init("cam-2");
  // Called while the task is still waiting and before run() lets it go on. A run that reset the
  // tab after its wait would overwrite this choice, and the check for index 1 would fail.
  model->changeSelectTabEx(true);
  run(std::move(again));
  EXPECT_EQ(model->currentTab.index, 1);
  EXPECT_EQ(model->cameraState.value().cameraIndex, "cam-2");
}

}  // namespace
