// The cast-code start of the session core.
#include <filesystem>

#include "casting/mirror/mivo_mirror_tool.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/ip_convert_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/vuvezido_cast.h"
#include "casting/session/web_interface.h"

namespace casting {
namespace {

constexpr const char* kSdkVersion = "2.5.8";
constexpr const char* kRuleError = "投屏码错误，非定义投屏码规则";

// What the host application's bundle says about itself, under the keys of a
// bundle's information; what the host left empty is left out.
defaults::Value hostBundleInfo(const std::filesystem::path& executable) {
  const BundleInfo bundle = NXCastFoundationTool::bundleInfo();
  defaults::Value info = defaults::Value::dict();
  if (!bundle.identifier.empty()) info.set("CFBundleIdentifier", bundle.identifier);
  if (!bundle.shortVersion.empty()) info.set("CFBundleShortVersionString", bundle.shortVersion);
  if (!bundle.displayName.empty()) info.set("CFBundleDisplayName", bundle.displayName);
  if (!executable.empty()) info.set("CFBundleExecutable", executable.filename().string());
  return info;
}

void logEnvironment() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  MIV_INFO(formatText("RiravaDoruSDKVersion:%s NSBundle.infoDictionary:%s", kSdkVersion,
                      toJsonText(hostBundleInfo(exe), false).value_or("").c_str()));
  MIV_INFO("NSBundle.Path:" + exe.parent_path().string());
  MIV_INFO("sysVersionDic:{ ProductVersion: " +
           NXCastFoundationTool::getSystemVersion().value_or("") + " }");
}

}  // namespace

void VUVezidoCast::startGlimmerWithCastCode(const std::string& code, Completion completeBlock) {
  logEnvironment();
  auto fail = [&](int64_t errorCode, const char* text) {
    if (completeBlock) completeBlock(false, NXMivoMirrorTool::error(errorCode, text));
  };
  if (code.empty()) {
    MIV_ERROR("投屏码为空 code：" + code);
    return fail(4041, "投屏码为空");
  }
  if (supportCastCodeType == 0) {
    if (serviceIpAddress_.empty()) {
      MIV_ERROR("服务器地址未设置 code：" + code);
      return fail(4043, "服务器地址未设置");
    }
    std::weak_ptr<VUVezidoCast*> weak = self_;
    NXWebInterface::requestCastReceiveInfoWithCastCode(
        code, [weak, code, completeBlock](int64_t status, std::shared_ptr<NXServiceModel> model,
                                          std::optional<LinkError> error) {
          auto self = weak.lock();
          if (!self) return;
          auto done = [&](int64_t c, const char* text) {
            if (completeBlock) completeBlock(false, NXMivoMirrorTool::error(c, text));
          };
          switch (status) {
            case 200:
              MIV_INFO("验证码请求接收端信息成功");
              (*self)->serviceModel_ = model;
              model->mivoPlayTxt.set("deviceid", (*self)->publishServiceDeviceId_);
              return (*self)->startGlimmerWithServiceModel(model, completeBlock);
            case 221:
              MIV_ERROR("投屏码错误,服务器查找不存在code:" + code);
              return done(4045, "投屏码错误,服务器查找不存在");
            case 222:
              MIV_ERROR("服务器响应信息不完整");
              return done(4046, "服务器响应信息不完整");
            case 400:
              MIV_ERROR("请求失败");
              return done(4044, "向后台服务器请求失败");
            default:
              MIV_ERROR("服务请求错误 error：" + (error ? error->errorInfo : std::string("(null)")));
              if (completeBlock) completeBlock(false, error);
          }
        });
    return;
  }
  std::optional<IpAndPort> decoded;
  if (supportCastCodeType == 1) {
    if (NXCastFoundationTool::textLength(code) != 9) return fail(4042, "投屏码长度不正确");
    if (code[0] >= '7' && code[0] <= '9') decoded = NXIpConvertTool::convertStringToIpAndPort(code);
  } else if (supportCastCodeType == 2) {
    if (NXCastFoundationTool::textLength(code) != 6) {
      MIV_ERROR("投屏码长度不正确code：" + code);
      return fail(4042, "投屏码长度不正确");
    }
    decoded = NXIpConvertTool::convertSixStringToIpAndPort(code);
  }
  if (!decoded) {
    MIV_ERROR(std::string(kRuleError) + "code：" + code);
    return fail(4045, kRuleError);
  }
  auto model = std::make_shared<NXServiceModel>();
  model->ipAddress = decoded->ip;
  const int64_t port = std::atoll(decoded->port.c_str());
  model->raopPort = model->tolmPort = model->mivoPlayPort = port;
  model->codeNumber = code;
  // The box is the core's even when its start is refused.
  serviceModel_ = model;
  startGlimmerWithServiceModel(std::move(model), std::move(completeBlock));
}

}  // namespace casting
