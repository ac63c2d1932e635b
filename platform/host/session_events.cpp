/*
 * Answers the events engines send to their host, with fixed values, the embedded web service or
 * small state kept here. The constructor starts that service, publishes its address and keys as
 * environment variables and then lets install() register one handler per event name. A handler
 * gets the asking engine, a message whose parameters are JSON text, and a completion to call with
 * a value or an error. Those set here complete before they return, except the upload, which
 * completes when its network reply finishes. Names and languages come from optional callbacks with
 * built-in fallbacks.
 */
#include "platform/host/session_events.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPainter>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/services/host_api/host_api_codec.h"
#include "platform/host/audio_device_names.h"
#include "platform/host/host_api_service.h"
#include "platform/host/network_check_scenarios.h"
#include "platform/service/dynamic_config.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using Completion = HostApiService::Completion;

// A setting the user gave wins over this run's own, for the engines and for
// the embedded service alike.
void settingForEngines(const char* name, const std::string& value,
                       const std::function<void(std::string)>& useGiven = nullptr) {
  // A variable that is set but empty counts as not given and is overwritten.
  const char* given = std::getenv(name);
  if (!given || !*given) {
    qputenv(name, QByteArray::fromStdString(value));
  } else if (useGiven) {
    // The embedded service takes over the user's value, so that both sides hold the same one;
    // otherwise it would go on expecting its own.
    useGiven(given);
  }
}

// Missing parameters, broken JSON or JSON that is not an object all give an empty object, so
// handlers read defaults instead of failing.
QJsonObject paramsOf(const Front2NAMessage& message) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(message.params.value_or(""))).object();
}

// Someone the host's names leave out is a colleague by number, in the
// asking window's language.
User devUser(int64_t imid, bool en = false) {
  // User 10001 has the same name in both languages; 10002 becomes "Colleague 10002" when en is set
  // and gets the Chinese form otherwise.
  User user;
  user.imid = imid;
  user.account = "dev" + std::to_string(imid);
  user.displayName = imid == 10001 ? "开发用户"
                                   : (en ? "Colleague " : "同事 ") + std::to_string(imid);
  user.nickName = user.displayName;
  user.head = "https://avatar.velacord.test/" + std::to_string(imid) + ".png";
  user.corpId = 1;
  user.corpAuthed = true;
  user.isAnonymous = false;
  user.hasLandline = false;
  user.allowPstn = true;
  user.staffTopMgr = false;
  return user;
}

// A person's picture: a head and shoulders on a colour of their own, as
// people's photos differ at a glance.
std::string personPicture(int64_t uid) {
  constexpr int kSide = 96;
  QImage image(kSide, kSide, QImage::Format_RGB32);
  // The hue depends on the number alone, so a person looks the same each time: 10001 * 47 =
  // 470047, which leaves 247 of 360. The shoulders take the opposite hue, (247 + 180) % 360 = 67.
  // A uid must be positive, as a negative one would give a negative hue; the picture route refuses
  // those.
  const int hue = static_cast<int>((uid * 47) % 360);
  image.fill(QColor::fromHsv(hue, 110, 215));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromHsv((hue + 180) % 360, 70, 110));
  // This ellipse reaches down to y = 122 in a picture 96 high, so the edge cuts it off and its
  // upper part looks like shoulders.
  painter.drawEllipse(QRectF(14, 62, 68, 60));
  painter.setBrush(QColor::fromHsv(25, 60 + static_cast<int>(uid % 4) * 20, 235));
  painter.drawEllipse(QRectF(30, 20, 36, 42));
  // Painting has to end before the image is saved, so that nothing is still drawing on it.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

EncodableValue device(const std::string& name, const std::string& id) {
  return EncodableValue(EncodableMap{{EncodableValue("name"), EncodableValue(name)},
                                     {EncodableValue("id"), EncodableValue(id)}});
}

// The device in use, as the audio-device checks read it.
EncodableValue deviceInUse(const std::string& name, const std::string& id) {
  return EncodableValue(EncodableMap{{EncodableValue("deviceName"), EncodableValue(name)},
                                     {EncodableValue("deviceId"), EncodableValue(id)}});
}

// The value is fixed when the handler is made, and each request gets that same value, whichever
// engine asks and whatever its parameters are.
HostApiService::EventHandler answer(EncodableValue value) {
  return [value](EngineId, const Front2NAMessage&, Completion done) { done(value, std::nullopt); };
}

HostApiService::EventHandler fail(const std::string& code, const std::string& message) {
  return [code, message](EngineId, const Front2NAMessage&, Completion done) {
    done({}, HostApiError{code, message, {}});
  };
}

}  // namespace

SessionEvents::SessionEvents(HostApiService& api) : api_(api) {
  // The service has to listen before its address is published below. If it cannot, the constructor
  // throws with the environment still untouched.
  if (!web_.start()) throw std::runtime_error("the embedded web service cannot listen on loopback");
  settingForEngines("VELACORD_MODEL_PLATFORM_URL", web_.baseUrl());
  // Client id, client secret and upload token are checked by the two sides against each other, so
  // these pass a callback that adopts a given value. The addresses pass none: a user's address
  // simply sends the engines elsewhere.
  settingForEngines("VELACORD_MODEL_CLIENT_ID", web_.clientId(),
                    [this](std::string v) { web_.setClientId(std::move(v)); });
  settingForEngines("VELACORD_MODEL_CLIENT_SECRET", web_.clientSecret(),
                    [this](std::string v) { web_.setClientSecret(std::move(v)); });
  settingForEngines("VELACORD_LOG_UPLOAD_TOKEN", web_.uploadToken(),
                    [this](std::string v) { web_.setUploadToken(std::move(v)); });
  // Both configuration environments of the card file store are this run's.
  settingForEngines("VELACORD_CARD_FILE_URL", web_.baseUrl());
  settingForEngines("VELACORD_CARD_FILE_PRE_URL", web_.baseUrl());
  settingForEngines("VELACORD_CARD_WORK_SERVICE_URL", web_.baseUrl());
  settingForEngines("VELACORD_IM_GATEWAY_URL", web_.baseUrl());
  // The AI-minutes service's keys are this run's (published with
  // publishServiceKeys).
  minutesWeb_.setKeys(QUuid::createUuid().toString(QUuid::Id128).toStdString(),
                      QUuid::createUuid().toString(QUuid::Id128).toStdString());
  install();
}

SessionEvents::~SessionEvents() = default;

// An entry in serviceHosts_ wins for its kind; the other kinds share the embedded service's host
// and port, taken apart from its base address.
std::pair<std::string, uint16_t> SessionEvents::serviceHost(int bizType) const {
  if (auto own = serviceHosts_.find(bizType); own != serviceHosts_.end()) return own->second;
  const QUrl base(QString::fromStdString(web_.baseUrl()));
  return {base.host().toStdString(), static_cast<uint16_t>(base.port())};
}

// The live show's two keys are set under separate names, while the minutes service's pair goes as
// one nested object under a single name.
void SessionEvents::publishServiceKeys(service::DynamicConfig& config) const {
  config.setValue("live_lss_api_auth_code/ak", liveShowWeb_.accessKey());
  config.setValue("live_lss_api_auth_code/sk", liveShowWeb_.secretKey());
  config.setValue("voip_ai_minutes_settings",
                  nlohmann::ordered_json{
                      {"appkey", {{"ak", minutesWeb_.ak()}, {"sk", minutesWeb_.sk()}}}});
}

void SessionEvents::install() {
  api_.setEventHandler("event_get_http_head", [](EngineId, const Front2NAMessage&, Completion done) {
    // A fresh id is made for each request, so two answers never share one by being stored.
    const std::string logId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    done(EncodableValue(EncodableMap{{EncodableValue("User-Agent"), EncodableValue("Velacord-DevHost")},
                                     {EncodableValue("QELOGID"), EncodableValue(logId)}}),
         std::nullopt);
  });
  // The cards' cache: "get" answers the stored text ("" for none), "put"
  // stores the value's text and answers "1". Bounded, as a host's cache is:
  // when full, the key written longest ago makes room, so a card shown later
  // is never refused (its draft would be lost).
  api_.setEventHandler("dc_cache", [this](EngineId, const Front2NAMessage& m, Completion done) {
    constexpr size_t kMaxEntries = 1024;
    constexpr qsizetype kMaxValueBytes = 64 * 1024;
    const QJsonObject params = paramsOf(m);
    const QString cmd = params.value("cmd").toString();
    const QJsonObject data = params.value("data").toObject();
    const std::string key = data.value("k").toString().toStdString();
    // A key that is missing or no text reads as empty and is refused here along with unknown
    // commands, so the code below knows that anything but "get" is a "put".
    if (key.empty() || (cmd != "get" && cmd != "put")) {
      done({}, HostApiError{"bad_arguments", "dc_cache needs cmd get or put and a key", {}});
      return;
    }
    if (cmd == "get") {
      // Reading leaves the order alone: what counts for eviction is when a key was last written,
      // not when it was last used.
      auto found = cardCache_.find(key);
      done(EncodableValue(found == cardCache_.end() ? std::string() : found->second.text),
           std::nullopt);
      return;
    }
    const QJsonValue value = data.value("v");
    // A text is stored as it is. QJsonDocument holds just arrays and objects at its top, so
    // another value is wrapped in an array, written compactly and stripped of the outer brackets:
    // 5 becomes "[5]", then "5]", then "5".
    const QByteArray text =
        value.isString()
            ? value.toString().toUtf8()
            : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    // The limit counts UTF-8 bytes, not characters. It is tested before the cache is touched, so a
    // refused "put" leaves the key's earlier value in place.
    if (text.size() > kMaxValueBytes) {
      done({}, HostApiError{"too_large", "dc_cache takes values up to 64 KiB", {}});
      return;
    }
    // Replacing a key removes its old entry first, which moves it to the end of the order and
    // evicts nothing. With 1024 entries held, a new key drops the front one, and the count is 1024
    // again after the insert.
    auto found = cardCache_.find(key);
    if (found != cardCache_.end()) {
      cardCacheOrder_.erase(found->second.order);
      cardCache_.erase(found);
    } else if (cardCache_.size() >= kMaxEntries) {
      // The front of the order names the entry to drop, so it is read before it is popped.
      cardCache_.erase(cardCacheOrder_.front());
      cardCacheOrder_.pop_front();
    }
    // The order and the map must hold the same keys. Each entry remembers its key's place in the
    // order, which lets a later "put" remove it there without a search.
    cardCacheOrder_.push_back(key);
    cardCache_[key] = CardCacheEntry{text.toStdString(), std::prev(cardCacheOrder_.end())};
    done(EncodableValue(std::string("1")), std::nullopt);
  });
  api_.setEventHandler("event_is_use_http_proxy", answer(EncodableValue(false)));
  api_.setEventHandler("event_get_dynamic_config_env", answer(EncodableValue("online")));
  // The script-bridge version a card's jssdk events are held against, as the
  // host tells it: the integer's text.
  api_.setEventHandler("event_get_jssdk_version", answer(EncodableValue("3")));
  // Every service address of the dev host is its embedded web service, unless
  // the engine names a domain of its own.
  api_.setEventHandler(
      "event_get_server_url", [this](EngineId, const Front2NAMessage& m, Completion done) {
        const QJsonObject params = paramsOf(m);
        const std::string domain = params.value("domain").toString().toStdString();
        const std::string path = params.value("path").toString().toStdString();
        // Domain and path are joined as they are, with no slash added between them, so the path
        // has to bring its own.
        done(EncodableValue((domain.empty() ? web_.baseUrl() : domain) + path), std::nullopt);
      });
  api_.setEventHandler("event_get_random_proxy_inet_socket_address", answer(EncodableValue("")));
  api_.setEventHandler("fetch_dns_service_hosts", [this](EngineId, const Front2NAMessage& m,
                                                         Completion done) {
    // A missing bizType, or one that is no integer, becomes -1 and is refused like a number above
    // 9.
    const int kind = paramsOf(m).value(QStringLiteral("bizType")).toInt(-1);
    if (kind < 0 || kind > 9) {
      done({}, HostApiError{"bad_arguments", "unknown bizType", {}});
      return;
    }
    const auto [name, number] = serviceHost(kind);
    const QString host = QString::fromStdString(name), port = QString::number(number);
    // One list of ports for each host; braces around a single QJsonArray
    // would copy it rather than nest it.
    QJsonArray ports;
    ports.append(QJsonArray{port});
    // The answer is JSON text, not a map, and ports are texts in a list for each host: host "h"
    // with port 8080 for kind 2 gives {"bizType":2,"hosts":["h"],"ports":[["8080"]]}.
    const QJsonObject data{{"bizType", kind}, {"hosts", QJsonArray{host}}, {"ports", ports}};
    done(EncodableValue(QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString()),
         std::nullopt);
  });
  installNetworkReachability(api_);
  web_.server().route(kPicturePath, [](std::shared_ptr<service::HttpExchange> exchange) {
    bool ok = false;
    const int64_t uid =
        QString::fromStdString(exchange->request().queryValue("uid").value_or("")).toLongLong(&ok);
    // A uid that is missing, no number, zero or negative gets a 404 and is not drawn.
    if (!ok || uid <= 0) return exchange->respond(404, "no such person");
    exchange->respond(200, personPicture(uid), {{"Content-Type", "image/png"}});
  });
  api_.setEventHandler("event_get_cur_user", answer(host_api::wrap(devUser(10001))));
  api_.setEventHandler("event_get_user_infos", [this](EngineId engine, const Front2NAMessage& m,
                                                      Completion done) {
    // The parameters are a bare array here, for which paramsOf would give an empty object, so they
    // are parsed directly.
    const QJsonArray ids = QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or("")))
                               .array();
    EncodableList users;
    for (const auto& id : ids) {
      bool ok = false;
      // Ids are expected as texts. One that is not a positive number in text form is skipped, so
      // ["10002", "x"] yields one user and the answer can be shorter than the question.
      const qint64 imid = id.toString().toLongLong(&ok);
      if (!ok || imid <= 0) continue;
      User user = devUser(imid, languageOf_ && languageOf_(engine) == "en");
      // Without a name callback, or when it gives an empty name, the built-in user stays as it is.
      // A person with a name also gets a picture drawn by this host's own route.
      if (const std::string name = nameOf_ ? nameOf_(engine, imid) : std::string(); !name.empty()) {
        user.displayName = name;
        user.nickName = name;
        user.head = web_.baseUrl() + kPicturePath + "?uid=" + std::to_string(imid);
      }
      users.push_back(host_api::wrap(user));
    }
    done(EncodableValue(std::move(users)), std::nullopt);
  });
  api_.setEventHandler("event_get_phone_contact_infos",
                       [](EngineId, const Front2NAMessage& m, Completion done) {
                         const QJsonArray phones =
                             QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or("")))
                                 .array();
                         EncodableList contacts;
                         for (const auto& phone : phones) {
                           // An entry that is no text is left out, so contacts have to be matched
                           // by their "phone" and not by position.
                           if (!phone.isString()) continue;
                           contacts.push_back(EncodableValue(EncodableMap{
                               {EncodableValue("phone"), EncodableValue(phone.toString().toStdString())},
                               {EncodableValue("name"), EncodableValue("联系人 " + phone.toString().toStdString())}}));
                         }
                         done(EncodableValue(std::move(contacts)), std::nullopt);
                       });
  api_.setEventHandler("show_native_toast", [](EngineId engine, const Front2NAMessage& m,
                                               Completion done) {
    std::fprintf(stderr, "velacord-host: toast for engine %lld: %s\n",
                 static_cast<long long>(engine),
                 paramsOf(m).value(QStringLiteral("message")).toString().toUtf8().constData());
    done({}, std::nullopt);
  });
  // No one presses a host dialog here: the first (cancelling) button.
  api_.setEventHandler("event_show_native_dialog", answer(EncodableValue(int64_t{0})));
  api_.setEventHandler("event_dismiss_native_dialog", answer(EncodableValue(int64_t{0})));
  api_.setEventHandler("permission_manager_event", answer(EncodableValue(true)));
  api_.setEventHandler("event_feedback_system_info", [](EngineId, const Front2NAMessage&, Completion done) {
    // The network is described in a map of its own, where the client adds
    // the call's samples.
    const QJsonObject info{{"network_info", QJsonObject{{"net_type", "loopback"}}},
                           {"os", QSysInfo::prettyProductName()},
                           {"cpu", QSysInfo::currentCpuArchitecture()}};
    done(EncodableValue(QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString()),
         std::nullopt);
  });
  api_.setEventHandler("request_llm", [](EngineId engine, const Front2NAMessage& m, Completion done) {
    const QJsonObject p = paramsOf(m);
    // The log line tells which answer arrived, its code and whether it was the last, but not the
    // answer's text.
    std::fprintf(stderr, "velacord-host: model answer for engine %lld (%s, code %s, end %d)\n",
                 static_cast<long long>(engine),
                 p.value(QStringLiteral("uniqueId")).toString().toUtf8().constData(),
                 p.value(QStringLiteral("code")).toString().toUtf8().constData(),
                 p.value(QStringLiteral("isEnd")).toBool());
    done({}, std::nullopt);
  });

  // The built-in devices, named in the asking window's language.
  auto answerIn = [this](std::function<EncodableValue(const std::string& lang)> value) {
    // The language is asked for at each request, not when the handler is installed, so a window
    // that changes its language gets the new names next time. Without a language callback the
    // names are Chinese.
    return [this, value](EngineId engine, const Front2NAMessage&, Completion done) {
      done(value(languageOf_ ? languageOf_(engine) : std::string("zh")), std::nullopt);
    };
  };
  api_.setEventHandler(
      "getAllAudioInputList", answerIn([](const std::string& lang) {
        return EncodableValue(EncodableList{device(builtInMicrophoneName(lang), "dev-mic-0")});
      }));
  api_.setEventHandler(
      "getAllAudioOutputList", answerIn([](const std::string& lang) {
        return EncodableValue(EncodableList{device(builtInSpeakerName(lang), "dev-speaker-0")});
      }));
  // The default ids must equal those in the device lists and in the device infos, or an engine
  // could not find its default device among those listed.
  api_.setEventHandler("getDefaultInputAudioDeviceID", answer(EncodableValue("dev-mic-0")));
  api_.setEventHandler("getDefaultOutputAudioDeviceID", answer(EncodableValue("dev-speaker-0")));
  api_.setEventHandler("getInputAudioDeviceInfo", answerIn([](const std::string& lang) {
                         return deviceInUse(builtInMicrophoneName(lang), "dev-mic-0");
                       }));
  api_.setEventHandler("getOutputAudioDeviceInfo", answerIn([](const std::string& lang) {
                         return deviceInUse(builtInSpeakerName(lang), "dev-speaker-0");
                       }));
  api_.setEventHandler("is_support_beauty", answer(EncodableValue(false)));
  // The output volume is the computer's own (OutputVolumeEvents).
  for (const char* event : {"setAudioInputDefaultDeviceId", "setAudioOutputDefaultDeviceId",
                            "setInputVolume", "setMicrophoneMute", "setMicrophoneUnmute",
                            "openSystemSoundPanel"}) {
    // These requests are accepted with an empty value and change nothing, so the device answers
    // above stay the same afterwards.
    api_.setEventHandler(event, answer(EncodableValue()));
  }

  api_.setEventHandler("upload_zip_files_voip", [this](EngineId, const Front2NAMessage& m,
                                                       Completion done) {
    const QJsonObject p = paramsOf(m);
    // Engines may only hand over archives they made in the temporary folder,
    // directly or in an upload folder of their own there.
    const QFileInfo file(p.value(QStringLiteral("zipFilePath")).toString());
    // Both sides are compared as canonical paths, since the temporary folder may itself be reached
    // through a symbolic link and would then differ as text.
    const QString tempDir = QFileInfo(QDir::tempPath()).canonicalFilePath();
    const QFileInfo folder(file.canonicalPath());
    // In the temporary folder, a.zip and velacord-upload-1/a.zip pass, while other/a.zip and
    // velacord-upload-1/sub/a.zip do not: the prefix must be on the folder that holds the file,
    // and that folder must lie directly in the temporary one.
    const bool inTemp =
        file.canonicalPath() == tempDir ||
        (folder.fileName().startsWith(QLatin1String("velacord-upload-")) &&
         folder.canonicalPath() == tempDir);
    // The suffix test is case-sensitive, so "a.ZIP" is refused. The size is tested here because
    // the whole archive is read into memory below.
    if (!file.isFile() || !inTemp ||
        file.suffix() != QLatin1String("zip") || file.size() > kMaxUploadBytes) {
      done({}, HostApiError{"bad_arguments", "no archive to upload at that path", {}});
      return;
    }
    QFile archive(file.canonicalFilePath());
    if (!archive.open(QIODevice::ReadOnly)) {
      done({}, HostApiError{"io_error", archive.errorString().toStdString(), {}});
      return;
    }
    QUrl url(QString::fromStdString(web_.baseUrl()) + service::EmbeddedWebService::kUploadPath);
    QUrlQuery query;
    // The other parameters travel as the upload's query; the local path is left out, as it is of
    // use on this machine alone.
    for (auto it = p.begin(); it != p.end(); ++it) {
      if (it.key() == QLatin1String("zipFilePath")) continue;
      query.addQueryItem(it.key(), it.value().isString() ? it.value().toString()
                                                         : QString::number(it.value().toInteger()));
    }
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/zip"));
    QNetworkReply* reply = network_.post(request, archive.readAll());
    // The completion is kept until the reply finishes, so the engine waits for its answer until
    // then. The reply is also the connection's context object, which ends the connection along
    // with it.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
      reply->deleteLater();
      // deleteLater acts once control is back in the event loop, so the reply can still be read
      // here. If no HTTP response came, the status reads as 0 and the engine gets false, not an
      // error.
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      done(EncodableValue(status == 200), std::nullopt);
    });
  });
}

}  // namespace devhost
