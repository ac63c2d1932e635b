#include "casting/session/receiver_records.h"

#include <cstdio>

#include "casting/session/ns_data_factory.h"

namespace casting {

namespace {
// Well-formed stand-ins; the box probe replaces "pk" with the box's own key.
constexpr const char* kTxtPublicKey =
    "b07727d6f6cd6e08b58ede525ec3cdeaa252ad9f683feb212ef8a205246554e7";
constexpr const char* kTxtPi = "2e388006-13ba-4041-9a67-25dd4a43d536";

Text textOf(const defaults::Value* v) {
  if (v && v->string()) return *v->string();
  return std::nullopt;
}

void put(defaults::Value& d, const char* key, const Text& t) {
  if (t) d.set(key, *t);
}

void putValue(defaults::Value& d, const char* key, const defaults::Value& v) {
  if (!v.isNull()) d.set(key, v);
}

std::string describe(const defaults::Value& v) {
  if (auto* s = v.string()) return *s;
  if (v.isDict() || v.isArray()) return toJsonText(v, false).value_or("");
  return v.text();
}
}  // namespace

bool sameText(const Text& mine, const Text& other) { return mine && other && *mine == *other; }

std::string MVBaseModel::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string out = std::string("<") + className() + ": " + address + "> {";
  bool first = true;
  defaults::Value all = fields();
  if (auto* entries = all.dictEntries()) {
    for (auto& [k, v] : *entries) {
      out += (first ? "" : "; ") + k + " = " + describe(v);
      first = false;
    }
  }
  return out + "}";
}

defaults::Value NXServiceModel::defaultPlayTxt() {
  return defaults::Value(defaults::Value::Dict{
      {"deviceid", "3f:cd:bf:12:35:80"}, {"features", "0x527FFFF7,0x1E"}, {"flags", "0x4"},
      {"model", "AppleTV3,1"}, {"pi", kTxtPi}, {"pk", kTxtPublicKey}, {"pw", "0"},
      {"rhd", "5.0.1.5"}, {"srcvers", "220.68"}, {"vv", "2"}, {"acl", "0"}, {"rsf", "0"},
      {"gcgl", "0"}, {"protovers", "1.1"}, {"vn", "65537"}});
}

defaults::Value NXServiceModel::defaultRaopTxt() {
  return defaults::Value(defaults::Value::Dict{
      {"am", "AppleTV3,1"}, {"ch", "2"}, {"cn", "1,2,3"}, {"da", "true"}, {"et", "0,3,5"},
      {"ft", "0x527FFFF7,0x1E"}, {"md", "0,1,2"}, {"pk", kTxtPublicKey}, {"pw", "false"},
      {"rhd", "5.0.1.5"}, {"sf", "0x44"}, {"sr", "44100"}, {"ss", "16"}, {"sv", "false"},
      {"tp", "UDP"}, {"txtvers", "1"}, {"vn", "65537"}, {"vs", "220.68"}, {"vv", "2"}});
}

NXServiceModel::NXServiceModel() : mivoPlayTxt(defaultPlayTxt()), mivoRaopTxt(defaultRaopTxt()) {}
NXServiceModel::NXServiceModel(Bare) : name(), stateReason(0) {}

std::shared_ptr<NXServiceModel> NXServiceModel::getServiceModelWithBasisDataDic(
    const defaults::Value& d) {
  auto m = std::make_shared<NXServiceModel>();
  auto integer = [&](const char* key) {
    auto* v = d.find(key);
    return v ? v->intValue() : 0;
  };
  m->ipAddress = textOf(d.find("ip"));
  m->raopPort = integer("raopPort");
  m->mivoPlayPort = integer("airplayPort");
  m->mirrorPort = integer("mirrorPort");
  m->tolmPort = integer("linkPort");
  m->remotePort = integer("remotePort");
  m->agentPort = integer("agentPort");
  m->version = textOf(d.find("version"));
  if (auto ext = textOf(d.find("extendStr")); ext && !ext->empty()) {
    if (auto parsed = parseJsonValue(reinterpret_cast<const uint8_t*>(ext->data()), ext->size())) {
      m->extendDic = std::move(*parsed);
      if (auto* f = m->extendDic.find("feature")) m->feature = f->intValue();
    }
  }
  if (auto domain = textOf(d.find("domain"))) {
    std::string h;
    for (char c : *domain)
      if (c != ' ') h.push_back(c);
    m->hostName = h;
  }
  if (auto name = textOf(d.find("name")); name && !name->empty()) m->name = *name;
  m->deviceMac = textOf(d.find("mac"));
  m->deviceState = integer("state");
  m->codeNumber = textOf(d.find("code"));
  m->areaName = textOf(d.find("areaname"));
  m->cityName = textOf(d.find("cityname"));
  m->originalDataDic = d;
  auto merge = [](defaults::Value& into, const defaults::Value* from) {
    if (!from || !from->dictEntries()) return;
    for (auto& [k, v] : *from->dictEntries()) into.set(k, v);
  };
  merge(m->mivoPlayTxt, m->extendDic.find("airplayTxt"));
  merge(m->mivoRaopTxt, m->extendDic.find("raopTxt"));
  return m;
}

defaults::Value NXServiceModel::encodeWithCoder() const {
  defaults::Value a = defaults::Value::dict();
  a.set("_name", name);
  put(a, "_ipAddress", ipAddress);
  a.set("_remotePort", remotePort);
  a.set("_mivoPlayPort", mivoPlayPort);
  a.set("_tolmPort", tolmPort);
  a.set("_mirrorPort", mirrorPort);
  a.set("_raopPort", raopPort);
  a.set("_agentPort", agentPort);
  put(a, "_deviceMac", deviceMac);
  if (!mivoPlayTxt.isNull()) a.set("_mivoPlayTxt", mivoPlayTxt);
  if (!mivoRaopTxt.isNull()) a.set("_mivoRaopTxt", mivoRaopTxt);
  put(a, "_hostName", hostName);
  if (!extendDic.isNull()) a.set("_extendDic", extendDic);
  put(a, "_codeNumber", codeNumber);
  a.set("_deviceState", deviceState);
  put(a, "_areaName", areaName);
  put(a, "_cityName", cityName);
  if (!originalDataDic.isNull()) a.set("_originalDataDic", originalDataDic);
  return a;
}

std::shared_ptr<NXServiceModel> NXServiceModel::initWithCoder(const defaults::Value& a) {
  auto m = std::shared_ptr<NXServiceModel>(new NXServiceModel(Bare{}));
  auto integer = [&](const char* key) {
    auto* v = a.find(key);
    return v ? v->intValue() : 0;
  };
  auto object = [&](const char* key) {
    auto* v = a.find(key);
    return v ? *v : defaults::Value();
  };
  m->name = textOf(a.find("_name")).value_or("");
  m->ipAddress = textOf(a.find("_ipAddress"));
  m->remotePort = integer("_remotePort");
  m->mivoPlayPort = integer("_mivoPlayPort");
  m->tolmPort = integer("_tolmPort");
  m->mirrorPort = integer("_mirrorPort");
  m->raopPort = integer("_raopPort");
  m->agentPort = integer("_agentPort");
  m->deviceMac = textOf(a.find("_deviceMac"));
  m->mivoPlayTxt = object("_mivoPlayTxt");
  m->mivoRaopTxt = object("_mivoRaopTxt");
  m->hostName = textOf(a.find("_hostName"));
  m->extendDic = object("_extendDic");
  m->codeNumber = textOf(a.find("_codeNumber"));
  m->deviceState = integer("_deviceState");
  m->areaName = textOf(a.find("_areaName"));
  m->cityName = textOf(a.find("_cityName"));
  m->originalDataDic = object("_originalDataDic");
  return m;
}

void MVInnerTolmServiceModel::setChannel(const Text& channel) {
  channel_ = channel;
  if (!channel) return;
  if (channel->find("APK") != std::string::npos)
    attributeType = 2;
  else if (channel->find("SDK") != std::string::npos)
    attributeType = 1;
}

bool MVInnerTolmServiceModel::isEqualToInnerTolmServiceModel(
    const MVInnerTolmServiceModel& o) const {
  if (this == &o) return true;
  return sameText(name, o.name) && sameText(ipAddress, o.ipAddress) && port == o.port &&
         remotePort == o.remotePort && tolmport == o.tolmport && mivoPlayPort == o.mivoPlayPort &&
         raopPort == o.raopPort && mirror == o.mirror && sameText(version, o.version) &&
         sameText(feature, o.feature) && sameText(u, o.u);
}

defaults::Value MVInnerTolmServiceModel::fields() const {
  // Every property the class declares, in its order; absent ones left out.
  defaults::Value d = defaults::Value::dict();
  if (service)
    d.set("service", "<NSNetService> " + service->domain + " " + service->type + " " +
                         service->name + " " + std::to_string(service->interfaceIndex));
  put(d, "name", name);
  put(d, "ipAddress", ipAddress);
  d.set("port", port);
  d.set("remotePort", remotePort);
  d.set("mivoPlayPort", mivoPlayPort);
  d.set("tolmport", tolmport);
  d.set("raopPort", raopPort);
  d.set("mirror", mirror);
  put(d, "version", version);
  put(d, "feature", feature);
  put(d, "channel", channel_);
  put(d, "devicemac", devicemac);
  put(d, "packagename", packagename);
  d.set("attributeType", attributeType);
  d.set("isScanGetService", isScanGetService);
  putValue(d, "mivoPlayTxt", mivoPlayTxt);
  putValue(d, "mivoRaopTxt", mivoRaopTxt);
  put(d, "hostName", hostName);
  d.set("isSameNetwork", isSameNetwork);
  put(d, "u", u);
  put(d, "ver", ver);
  put(d, "vv", vv);
  put(d, "atv", atv);
  put(d, "etv", etv);
  put(d, "htv", htv);
  put(d, "hmd", hmd);
  put(d, "hstv", hstv);
  return d;
}

bool MVInnerTolmDeviceModel::isEqualToInnerTolmDeviceModel(const MVInnerTolmDeviceModel& o) const {
  if (this == &o) return true;
  return sameText(ipAddress, o.ipAddress) && sameText(name, o.name) && sameText(cname, o.cname);
}

defaults::Value MVInnerTolmDeviceModel::fields() const {
  defaults::Value d = defaults::Value::dict();
  d.set("fromeQRCode", fromeQRCode);
  put(d, "ipAddress", ipAddress);
  put(d, "name", name);
  put(d, "devicemac", devicemac);
  d.set("isSupportMusicCast", isSupportMusicCast);
  d.set("isSupportBarrageCast", isSupportBarrageCast);
  d.set("isHistoryConnect", isHistoryConnect);
  d.set("conState", conState);
  d.set("isSelectd", isSelectd);
  put(d, "receiverSdkVersion", receiverSdkVersion);
  put(d, "receiverSdkChannel", receiverSdkChannel);
  put(d, "packageName", packageName);
  d.set("hasNewVersion", hasNewVersion);
  if (sdkModel) d.set("sdkModel", sdkModel->description());
  if (apkModel) d.set("apkModel", apkModel->description());
  d.set("isScanInternetTV", isScanInternetTV);
  put(d, "cname", cname);
  put(d, "tvSsid", tvSsid);
  put(d, "ver", ver);
  d.set("usual", usual);
  d.set("online", online);
  put(d, "alias", alias);
  d.set("isUploaded", isUploaded);
  return d;
}

bool MVTolmService::isEqualToTolmService(const MVTolmService& o) const {
  if (this == &o) return true;
  if (tvUID) return sameText(tvUID, o.tvUID);
  return sameText(ipAddress, o.ipAddress) && sameText(tolmServiceName, o.tolmServiceName);
}

}  // namespace casting
