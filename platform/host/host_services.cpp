/*
 * Serves the key-value store and the folder lookup to the engines. Each call goes through
 * methodHandler to a function that checks the arguments, does the work and returns a value, or
 * nullopt for an unknown method. Failures are rethrown as HostMethodError, the one exception
 * methodHandler turns into an error envelope once a call is decoded.
 */
#include "platform/host/host_services.h"

#include "platform/channels/standard_codec.h"
#include "platform/host/host_method_handler.h"

namespace devhost {
namespace {

using channels::EncodableValue;

// The reference points into `args`, so it must not outlive the call's arguments.
const std::string& textArgument(const EncodableValue& args, const char* what) {
  const auto* text = args.getIf<std::string>();
  if (!text) throw HostMethodError("bad_args", std::string(what) + " must be a text");
  return *text;
}

std::string optionalPrefix(const EncodableValue& args) {
  return args.isNull() ? std::string() : textArgument(args, "prefix");
}

EncodableValue decodeStored(const std::string& key, const KeyValueStore::Bytes& bytes) {
  try {
    return channels::StandardMessageCodec().decode(bytes);
  } catch (const std::exception& e) {
    throw HostMethodError("store_error",
                          "stored value of '" + key + "' is unreadable: " + e.what());
  }
}

std::optional<EncodableValue> keyValue(KeyValueStore& store, const channels::MethodCall& call) {
  // HostMethodErrors thrown inside, such as those of textArgument and decodeStored, match neither
  // catch below and keep their own code.
  try {
    const EncodableValue& args = call.arguments;
    if (call.method == "get") {
      const std::string& key = textArgument(args, "key");
      auto bytes = store.get(key);
      // A missing key answers null, just as a stored null does; getAll tells them apart, because
      // it lists the stored one.
      return bytes ? decodeStored(key, *bytes) : EncodableValue();
    }
    if (call.method == "set") {
      const auto* list = args.getIf<channels::EncodableList>();
      if (!list || list->size() != 2) throw HostMethodError("bad_args", "set takes [key, value]");
      store.set(textArgument((*list)[0], "key"),
                channels::StandardMessageCodec().encode((*list)[1]));
      return EncodableValue();
    }
    if (call.method == "remove") return EncodableValue(store.remove(textArgument(args, "key")));
    if (call.method == "getAll") {
      channels::EncodableMap out;
      // One unreadable value fails the whole call, as decodeStored throws out of the loop.
      for (const auto& [key, bytes] : store.entries(optionalPrefix(args)))
        out.append(EncodableValue(key), decodeStored(key, bytes));
      return EncodableValue(std::move(out));
    }
    if (call.method == "clear") {
      store.clear(optionalPrefix(args));
      return EncodableValue();
    }
  } catch (const KeyValueStoreError& e) {
    throw HostMethodError("store_error", e.what());
  } catch (const channels::EncodeError& e) {
    throw HostMethodError("bad_args", e.what());
  }
  return std::nullopt;
}

}  // namespace

// Both handlers hold references, so `store` and `paths` must live as long as the registry can call
// them.
void installHostServices(ChannelRegistry& registry, KeyValueStore& store, const HostPaths& paths) {
  registry.setHandler(kKeyValueChannel,
                      methodHandler([&store](EngineId, const channels::MethodCall& call) {
                        return keyValue(store, call);
                      }));
  registry.setHandler(
      kPathsChannel,
      methodHandler(
          [&paths](EngineId, const channels::MethodCall& call) -> std::optional<EncodableValue> {
            if (call.method != "get") return std::nullopt;
            const std::string& kind = textArgument(call.arguments, "kind");
            std::string dir = paths.byKind(kind);
            if (dir.empty())
              throw HostMethodError("bad_args", "unknown folder kind '" + kind + "'");
            return EncodableValue(dir);
          }));
}

}  // namespace devhost
