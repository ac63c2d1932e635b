/*
 * Keeps a small conference world in memory (users, conferences, chat rooms, timers) and answers
 * the host user's commands from it. Commands enter through send() and reach their handler by way
 * of answerWith(), which turns refusals into replies and holds the host's pushes until the handler
 * is done. The handlers share actions such as join() and reportStatus() with callers from outside
 * and with the script statements that run() reads. Actions change a conference first, then push
 * notifies to its members and tell the observers. Pushes for the host go over the connection,
 * those for other users into outboxes.
 */
#include "platform/service/scenario_world.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <sstream>

#include "platform/base64/base64.h"
#include "platform/service/link_recognition_service.h"

namespace service {

using world_text::decimal;
using world_text::headOf;
using world_text::textHead;

namespace {

constexpr int64_t kBadRequest = 400;
// Also the answer for a conference that has ended, and for a ScenarioError that escapes a handler,
// such as an unknown user.
constexpr int64_t kNoSuchConference = 404;
// Also refuses a cancel by anyone but the conference's creator.
constexpr int64_t kNotAMember = 403;
// Used both for a body over kMaxBody and for a conference that has reached kMaxMembers.
constexpr int64_t kTooLarge = 413;
// A meeting name the service's word check turns down.
constexpr int64_t kNameNotCompliant = 401;
constexpr size_t kMaxBody = 256 * 1024;

// A missing or empty head gives the fallback, while text that is no integer refuses the command
// with 400. So onCreate() reads an absent media_type as 2, but "video" there is an error.
int64_t intHead(const TcpCommand& c, std::string_view key, int64_t fallback = 0) {
  const auto text = headOf(c.heads, key);
  if (!text || text->empty()) return fallback;
  const auto value = decimal(*text);
  if (!value) throw CommandRefused(kBadRequest, "head " + std::string(key) + " is no integer");
  return *value;
}

// One pass from left to right, so a character that comes out of an entity is not read again:
// &amp;lt; becomes &lt; and not a less-than sign.
std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool matched = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        // Steps to the entity's last character; the loop's own increment then moves past it.
        i += entity.size() - 1;
        matched = true;
        break;
      }
    }
    // An ampersand that starts none of the five entities stays as it is, so numeric references
    // such as &#10; pass through unchanged.
    if (!matched) out += '&';
  }
  return out;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The attributes of every element named `name` in a request body, in
// document order. Request bodies are flat lists of such elements; anything
// else in them is of no interest to the service.
std::vector<Attributes> elementsNamed(std::string_view body, std::string_view name) {
  std::vector<Attributes> out;
  const std::string open = "<" + std::string(name);
  size_t pos = 0;
  while ((pos = body.find(open, pos)) != std::string_view::npos) {
    size_t i = pos + open.size();
    // Moved on before the test below, so a name that turns out not to match cannot be found again
    // at the same place.
    pos = i;
    // The name has to end here. Otherwise a search for "member" would also take the member_set
    // element around the members.
    if (i < body.size() && body[i] != ' ' && body[i] != '/' && body[i] != '>') continue;
    Attributes attributes;
    // A slash or a closing bracket inside a quoted value does not end the element, because each
    // turn jumps past the value's closing quote.
    while (i < body.size() && body[i] != '>' && body[i] != '/') {
      while (i < body.size() && body[i] == ' ') ++i;
      const size_t eq = body.find('=', i);
      // An attribute without a quoted value ends the reading of this element. What was read before
      // it is kept, and the element still counts.
      if (eq == std::string_view::npos || eq + 1 >= body.size() || body[eq + 1] != '"') break;
      const size_t close = body.find('"', eq + 2);
      if (close == std::string_view::npos) break;
      attributes.emplace_back(std::string(body.substr(i, eq - i)),
                              unescape(body.substr(eq + 2, close - eq - 2)));
      i = close + 1;
    }
    out.push_back(std::move(attributes));
  }
  return out;
}

std::optional<std::string> attributeOf(const Attributes& attributes, std::string_view key) {
  // The first of several attributes with the same name wins.
  for (const auto& [k, v] : attributes)
    if (k == key) return v;
  return std::nullopt;
}

std::vector<int64_t> uidsOf(std::string_view body, std::string_view element,
                            std::string_view attribute) {
  std::vector<int64_t> out;
  // One entry without a usable number refuses the whole command; none is skipped. Handlers that
  // read the ids before changing anything thus leave the world as it was.
  for (const auto& a : elementsNamed(body, element)) {
    const auto text = attributeOf(a, attribute);
    const auto uid = text ? decimal(*text) : std::nullopt;
    if (!uid) throw CommandRefused(kBadRequest, std::string(element) + " without a numeric " +
                                             std::string(attribute));
    out.push_back(*uid);
  }
  return out;
}

std::string statusWire(MemberState state) {
  switch (state) {
    case MemberState::invited:
      return "1";
    case MemberState::joined:
      return "4";
    case MemberState::rejected:
      return "3";
    case MemberState::left:
      return "6";
  }
  // Reached only by a value that none of the cases names. With no default label, compilers that
  // check enum switches can point out a state added without a number.
  return "0";
}

std::string flag(bool value) { return value ? "1" : "0"; }

std::string attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + world_text::escapeAttribute(value) + "\"";
}

// Any run of white space separates words, so indentation, doubled blanks and a carriage return at
// the end of a script line vanish.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

namespace world_text {

std::optional<std::string> headOf(const Heads& heads, std::string_view key) {
  // The first head of that name wins if it is repeated.
  for (const auto& [k, v] : heads)
    if (k == key) return v;
  return std::nullopt;
}

// The whole text has to be one integer that fits. "-5" gives -5, while "12a", "+5", " 5" and a
// number too large for int64_t give none.
std::optional<int64_t> decimal(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// A missing head and an empty one look the same here. Where the difference matters, as for
// customized_name in onStatus(), headOf() is asked instead.
std::string textHead(const TcpCommand& c, std::string_view key) {
  return headOf(c.heads, key).value_or("");
}

// The apostrophe is left alone, so the result belongs between double quotes, as attr() writes it.
// unescape() reverses it.
std::string escapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The rest of a tag event's element: the line's start and text, and its
// speaker as a child element.
std::string taggedLineXml(const ScenarioWorld::TaggedLine& line) {
  // Starts inside the event's opening tag and closes the element itself, so tagCaption() has only
  // the list's end to add.
  return " start_timestamp=\"" + std::to_string(line.startTimestamp) + "\" text=\"" +
         escapeAttribute(line.text) + "\"><user uid=\"" + std::to_string(line.speakerUid) +
         "\" name=\"" + escapeAttribute(line.speakerName) + "\" account=\"" +
         escapeAttribute(line.speakerAccount) + "\"/></event>";
}

std::string base64(std::string_view bytes) { return velacord::base64::encode(bytes); }

// Standard Base64 with padding, as the client writes it; none otherwise.
std::optional<std::string> fromBase64(std::string_view text) {
  namespace b64 = velacord::base64;
  b64::DecodeResult r = b64::decode(text, b64::Alphabet::kStandard, b64::Padding::kRequired);
  if (!r.ok()) return std::nullopt;
  // The move is written out because a member of a local object is not moved on return by itself.
  return std::move(r.bytes);
}

// Opens the flat element parser to the other services; the room device reads its events with it.
std::vector<Attributes> elementsOf(std::string_view body, std::string_view name) {
  return elementsNamed(body, name);
}

}  // namespace world_text

WorldMember* WorldConference::member(int64_t uid) {
  // The pointer leads into the member list, so adding a member may leave it dangling. join() takes
  // it anew after its push_back for that reason.
  for (auto& m : members)
    if (m.uid == uid) return &m;
  return nullptr;
}

const WorldMember* WorldConference::member(int64_t uid) const {
  // The cast only lends the search of the other overload, which changes nothing; the result is
  // const again.
  return const_cast<WorldConference*>(this)->member(uid);
}

size_t WorldConference::joinedCount() const {
  return std::count_if(members.begin(), members.end(),
                       [](const WorldMember& m) { return m.state == MemberState::joined; });
}

ScenarioWorld::ScenarioWorld(int64_t hostUid)
    : hostUid_(hostUid), now_([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      }) {
  // The host must exist as a user before a meeting can name them, since scheduleMeeting() refuses
  // unknown members.
  addUser(hostUid, "开发用户");
  // This service and the room device call back through this, so the world has to stay at one
  // address while they live. Their replies and pushes take the same way as the world's own,
  // including the hold during a command.
  workStatus_ = std::make_unique<WorkStatusService>(
      hostUid,
      [this](const TcpCommand& c, int64_t code, std::string body) { reply(c, code, std::move(body)); },
      [this](TcpPacket packet) { pushTo(hostUid_, std::move(packet)); }, [this] { return now(); });
  roomDevice_ = std::make_unique<RoomDeviceService>(
      [this](const TcpCommand& c, int64_t code, std::string body) { reply(c, code, std::move(body)); },
      [this](TcpPacket packet) { pushTo(hostUid_, std::move(packet)); });
  installAnswers();
}

// The meeting line names member 10001, whom no user line adds. The script therefore runs only
// where that user already exists, as in a world whose host is 10001; elsewhere run() throws.
const char* ScenarioWorld::defaultScenario() {
  return R"(# Colleagues of the developer and the weekly meeting one of them opened.
user 10002 王小明 en=Xiaoming_Wang
user 10003 李华 en=Hua_Li plat=win
user 10004 张伟 en=Wei_Zhang plat=iphone
meeting 880001 项目周会 en=Weekly_sync creator=10002 id=600123456 members=10001,10002,10003,10004 video
join 880001 10002
join 880001 10003
# More colleagues, who ring the user and fill fuller meetings.
user 10005 林乔 en=Qiao_Lin
user 10006 Anna_Schmidt
user 10007 李雪 en=Xue_Li
user 10008 Ben_Carter
user 10009 赵一鸣 en=Yiming_Zhao
user 10010 Chloé_Martin
user 10011 孙悦 en=Yue_Sun
user 10012 David_Kim
user 10013 周杰 en=Jie_Zhou
user 10014 Eva_Novak
user 10015 吴桐 en=Tong_Wu
user 10016 Farid_Haddad
)";
}

std::unique_ptr<ScenarioWorld> ScenarioWorld::withDefaultScenario(int64_t hostUid) {
  // Held by pointer from the start, because the callbacks made in the constructor refer to the
  // object itself.
  auto world = std::make_unique<ScenarioWorld>(hostUid);
  world->run(defaultScenario());
  return world;
}

void ScenarioWorld::send(const TcpCommand& command) {
  // A code set by setReplyCode() is answered without calling the handler, so the command changes
  // nothing: with a code set for join, the host does not join.
  if (auto it = replyCodes_.find(command.key()); it != replyCodes_.end()) {
    reply(command, it->second, {}, {{"uid", std::to_string(hostUid_)}});
    return;
  }
  ScriptedService::send(command);
}

void ScenarioWorld::installAnswers() {
  // The names are matched to handlers here once; which one runs depends on the command's key.
  // Handlers report trouble by throwing CommandRefused, which answerWith() turns into the reply.
  answer("create", &ScenarioWorld::onCreate);
  answer("join", &ScenarioWorld::onJoin);
  answer("leave", &ScenarioWorld::onLeave);
  answer("reject", &ScenarioWorld::onReject);
  answer("cancel", &ScenarioWorld::onCancel);
  answer("add_member", &ScenarioWorld::onAddMember);
  answer("get_member", &ScenarioWorld::onGetMember);
  answer("manage", &ScenarioWorld::onManage);
  answer("invite", &ScenarioWorld::onInvite);
  answer("status", &ScenarioWorld::onStatus);
  answer("query_usrconf", &ScenarioWorld::onQueryUsrConf);
  answer("query_conf_list", &ScenarioWorld::onQueryConfList);
  answer("query_confsta", &ScenarioWorld::onQueryConfSta);
  answer("id_alloc", &ScenarioWorld::onIdAlloc);
  answer("timer", &ScenarioWorld::onTimer);
  answer("sync_key", &ScenarioWorld::onSyncKey);
  answer("check", &ScenarioWorld::onPlainOk);
  answer("report", &ScenarioWorld::onReport);
  answerLight("msg_request", &ScenarioWorld::onLightRequest);
  answerLight("get_diff_msgs", &ScenarioWorld::onLightDiff);
  answerLight("msg_read_ack", &ScenarioWorld::onLightAck);
  // These two keys are ready-made constants and not built from a command name. They still go
  // through answerWith(), so the size limit and the held pushes apply to them too.
  on(kStateSetKey, [this](const TcpCommand& c, ScriptedService&) {
    answerWith(c, &ScenarioWorld::onStateSet);
  });
  on(kDeviceEventKey, [this](const TcpCommand& c, ScriptedService&) {
    answerWith(c, &ScenarioWorld::onDeviceEvent);
  });
  installLinkRecognition(*this);
}

// The command is passed on whole, and the service replies through the callback it got in the
// constructor.
void ScenarioWorld::onStateSet(const TcpCommand& c) { workStatus_->send(c); }

void ScenarioWorld::onDeviceEvent(const TcpCommand& c) { roomDevice_->send(c); }

void ScenarioWorld::answer(const std::string& command,
                           void (ScenarioWorld::*handler)(const TcpCommand&)) {
  on(commandKey("multimedia", command), [this, handler](const TcpCommand& c, ScriptedService&) {
    answerWith(c, handler);
  });
}

void ScenarioWorld::answerLight(const std::string& command,
                                void (ScenarioWorld::*handler)(const TcpCommand&)) {
  on(commandKey("lightim", command), [this, handler](const TcpCommand& c, ScriptedService&) {
    answerWith(c, handler);
  });
}

void ScenarioWorld::answerWith(const TcpCommand& c,
                               void (ScenarioWorld::*handler)(const TcpCommand&)) {
  // From here pushTo() sets the host's packets aside. join() pushes its join_notify before
  // onJoin() replies, and without the hold the host would get the notify ahead of the answer.
  holdPushes_ = true;
  try {
    // A body of exactly kMaxBody bytes still passes. The test stands before the handler, so no
    // oversized body is parsed.
    if (c.body.size() > kMaxBody) throw CommandRefused(kTooLarge, "body too large");
    (this->*handler)(c);
  } catch (const CommandRefused& r) {
    // What the handler changed before it threw stays changed, so handlers do their checks first
    // where they can.
    reply(c, r.code, r.what(), {{"uid", std::to_string(hostUid_)}});
  } catch (const ScenarioError& e) {
    reply(c, kNoSuchConference, e.what(), {{"uid", std::to_string(hostUid_)}});
  }
  // Cleared before the held packets go out, so a push made from now on is sent directly. The list
  // is moved out first, so the loop does not walk one that could change.
  holdPushes_ = false;
  auto held = std::move(heldPushes_);
  heldPushes_.clear();
  for (auto& packet : held) notify(std::move(packet));
}

// Scenario actions.

WorldUser& ScenarioWorld::addUser(int64_t uid, std::string name, std::string plat) {
  // An existing uid is reused: name, account and platform are overwritten, while other fields such
  // as the English name or the phone stay.
  WorldUser& u = users_[uid];
  u.uid = uid;
  u.name = std::move(name);
  u.account = "user" + std::to_string(uid);
  u.plat = std::move(plat);
  return u;
}

WorldConference& ScenarioWorld::scheduleMeeting(int64_t cid, std::string name, int64_t creator,
                                                int64_t id, std::vector<int64_t> members,
                                                int64_t mediaType, bool encrypt) {
  // Checked first, because the index below would quietly hand back the existing conference and
  // overwrite it.
  if (conferences_.count(cid)) throw ScenarioError("conference " + std::to_string(cid) + " exists");
  requireUser(creator);
  WorldConference& conf = conferences_[cid];
  conf.cid = cid;
  conf.sid = "sid-" + std::to_string(cid);
  conf.name = std::move(name);
  conf.creator = creator;
  conf.id = id;
  conf.meeting = true;
  conf.mediaType = mediaType;
  conf.encrypt = encrypt;
  // The key is made only for an encrypted conference.
  if (encrypt) conf.mediaKey = makeMediaKey();
  conf.beginTime = now();
  // The relay id follows from the conference id: 880001 gives 5001.
  conf.relayId = 5000 + cid % 1000;
  // A creator missing from the list is put in front; one already listed keeps their place and is
  // not doubled.
  if (std::find(members.begin(), members.end(), creator) == members.end())
    members.insert(members.begin(), creator);
  for (int64_t uid : members) {
    requireUser(uid);
    // Added in the default state; join() is what later marks a member as joined.
    conf.members.push_back(WorldMember{uid});
  }
  // Keeps the counter above every id given so far, so a conference the host creates later gets a
  // free one. After 880001 it is at least 880002.
  nextCid_ = std::max(nextCid_, cid + 1);
  // Only the observers hear of a scheduled meeting. Unlike startCall(), nothing is pushed to the
  // members.
  tell(WorldEvent::Kind::conferenceCreated, conf, creator);
  return conf;
}

WorldConference& ScenarioWorld::startCall(int64_t cid, int64_t from, int64_t to,
                                          int64_t mediaType, bool encrypt) {
  if (conferences_.count(cid)) throw ScenarioError("conference " + std::to_string(cid) + " exists");
  // Both users are checked before the conference is inserted, so an unknown one leaves no
  // half-made call behind.
  requireUser(from);
  requireUser(to);
  WorldConference& conf = conferences_[cid];
  conf.cid = cid;
  conf.sid = "sid-" + std::to_string(cid);
  // A call goes by its caller's name, in either language.
  conf.name = requireUser(from).name;
  conf.englishName = requireUser(from).englishName;
  conf.creator = from;
  // Type 1 is the call between two people: reject() ends it, and endAfterLeave() ends it as soon
  // as one side leaves.
  conf.callType = 1;
  conf.mediaType = mediaType;
  conf.encrypt = encrypt;
  if (encrypt) conf.mediaKey = makeMediaKey();
  conf.beginTime = now();
  conf.relayId = 5000 + cid % 1000;
  // The caller counts as joined from the start, and the other side is rung by the create_notify
  // below.
  conf.members = {WorldMember{from, MemberState::joined}, WorldMember{to}};
  nextCid_ = std::max(nextCid_, cid + 1);
  // Observers hear of the conference before they hear of the invitation to it.
  tell(WorldEvent::Kind::conferenceCreated, conf, from);
  pushTo(to, TcpPacket{.superCommand = "multimedia",
                       .command = "create_notify",
                       .version = "9.8",
                       .heads = createNotifyHeads(conf),
                       .body = createNotifyBody(conf)});
  tell(WorldEvent::Kind::memberInvited, conf, to);
  return conf;
}

void ScenarioWorld::join(int64_t cid, int64_t uid, const std::string& plat) {
  WorldConference& conf = requireConference(cid);
  if (conf.ended) throw CommandRefused(kNoSuchConference, "conference ended");
  WorldMember* m = conf.member(uid);
  if (!m) {
    // A meeting takes in people who were not invited, a call does not. In a meeting the newcomer
    // must still be a known user and there must be a free place.
    if (!conf.meeting) throw CommandRefused(kNotAMember, "not a member of the call");
    requireUser(uid);
    if (conf.members.size() >= kMaxMembers) throw CommandRefused(kTooLarge, "conference is full");
    conf.members.push_back(WorldMember{uid});
    // Taken again after push_back, which may have moved the whole list.
    m = &conf.members.back();
  }
  m->state = MemberState::joined;
  // An empty platform means the user's own, see memberPlat().
  m->client = plat;
  // Coming back undoes a removal; otherwise serverStatus() would go on telling the host "7".
  m->removed = false;
  // One counter serves the whole conference, and the member keeps the number of their latest
  // change. From 4, both become 5, and the notify carries 5.
  m->statusSeq = ++conf.statusSeq;
  const WorldMember joined = *m;
  // Built after the change, so alive_num already counts the newcomer.
  Heads heads = {{"cid", std::to_string(cid)},
                 {"sid", conf.sid},
                 {"type", std::to_string(conf.callType)},
                 {"id", std::to_string(conf.id)},
                 {"uid", std::to_string(uid)},
                 {"plat", memberPlat(joined)},
                 {"media_type", std::to_string(conf.mediaType)},
                 {"meeting", flag(conf.meeting)},
                 {"keepalive", "30"},
                 {"status_seq", std::to_string(joined.statusSeq)},
                 {"scene", "default"},
                 {"alive_num", std::to_string(conf.joinedCount())},
                 {"all_user_num", std::to_string(conf.members.size())}};
  // Goes to everyone present, the one who joined included.
  pushToMembers(conf, "join_notify", heads,
                "<join_notify>" + memberElement("member", conf, joined) + "</join_notify>");
  tell(WorldEvent::Kind::memberJoined, conf, uid);
}

void ScenarioWorld::leave(int64_t cid, int64_t uid, int64_t reason) {
  WorldConference& conf = requireConference(cid);
  WorldMember* m = conf.member(uid);
  if (!m) throw CommandRefused(kNotAMember, "not a member");
  // Changed before the heads are built: alive_num no longer counts the one who left, while
  // all_user_num still does, because the entry stays in the list.
  m->state = MemberState::left;
  m->statusSeq = ++conf.statusSeq;
  Heads heads = {{"cid", std::to_string(cid)},
                 {"type", std::to_string(conf.callType)},
                 {"uid", std::to_string(uid)},
                 {"plat", platOf(uid)},
                 {"reason", std::to_string(reason)},
                 {"media_type", std::to_string(conf.mediaType)},
                 {"status_seq", std::to_string(m->statusSeq)},
                 {"alive_num", std::to_string(conf.joinedCount())},
                 {"all_user_num", std::to_string(conf.members.size())}};
  // The last argument lets the leaver hear their own leave, though they are already marked as left
  // and would be passed over.
  pushToMembers(conf, "leave_notify", heads, {}, uid);
  tell(WorldEvent::Kind::memberLeft, conf, uid);
  // Comes last, so observers hear memberLeft before a possible conferenceEnded.
  endAfterLeave(conf);
}

void ScenarioWorld::reject(int64_t cid, int64_t uid, int64_t reason) {
  WorldConference& conf = requireConference(cid);
  WorldMember* m = conf.member(uid);
  if (!m) throw CommandRefused(kNotAMember, "not a member");
  m->state = MemberState::rejected;
  m->statusSeq = ++conf.statusSeq;
  const WorldMember rejected = *m;
  Heads heads = {{"cid", std::to_string(cid)},
                 {"type", std::to_string(conf.callType)},
                 {"uid", std::to_string(uid)},
                 {"plat", platOf(uid)},
                 {"meeting", flag(conf.meeting)},
                 {"reason", std::to_string(reason)},
                 {"status_seq", std::to_string(rejected.statusSeq)}};
  // As with leave(), the one who rejected is named so that they get the notify too.
  pushToMembers(conf, "reject_notify", heads,
                "<reject_notify>" + memberElement("member", conf, rejected) + "</reject_notify>",
                uid);
  tell(WorldEvent::Kind::memberRejected, conf, uid);
  // A meeting goes on when somebody declines; a call between two is over.
  if (conf.callType == 1 && !conf.ended) {
    // Set before the end is told, so an observer who looks at the conference then already finds
    // the reason.
    conf.endStatus = 5;
    endConference(conf);
  }
}

void ScenarioWorld::invite(int64_t cid, int64_t uid, int64_t by) {
  WorldConference& conf = requireConference(cid);
  if (conf.ended) throw CommandRefused(kNoSuchConference, "conference ended");
  requireUser(uid);
  WorldMember* m = conf.member(uid);
  if (m) {
    // Somebody already listed is rung again, whatever their state, and keeps their place in the
    // list. The limit below applies to new members only.
    m->state = MemberState::invited;
  } else {
    if (conf.members.size() >= kMaxMembers) throw CommandRefused(kTooLarge, "conference is full");
    conf.members.push_back(WorldMember{uid});
  }
  // Only the invited person gets this packet; the other members are not told here.
  pushTo(uid, TcpPacket{.superCommand = "multimedia",
                        .command = "add_member_notify",
                        .version = "9.8",
                        .heads = addMemberNotifyHeads(conf, by),
                        .body = addMemberBody(conf, by, {uid})});
  tell(WorldEvent::Kind::memberInvited, conf, uid);
}

void ScenarioWorld::reportStatus(int64_t cid, int64_t uid, const Heads& extra) {
  WorldConference& conf = requireConference(cid);
  WorldMember* m = conf.member(uid);
  if (!m) throw CommandRefused(kNotAMember, "not a member");
  m->statusSeq = ++conf.statusSeq;
  Heads heads = {{"cid", std::to_string(cid)},
                 {"from", std::to_string(uid)},
                 {"uid", std::to_string(uid)},
                 {"plat", platOf(uid)},
                 {"status_seq", std::to_string(m->statusSeq)}};
  // Each head is both applied to the member and passed on. Ability "4" and "8" set and clear the
  // sound mute, while "16" and "32" clear and set the video mute, so the order differs between the
  // pairs.
  for (const auto& [k, v] : extra) {
    if (k == "ability") {
      if (v == "4") m->muted = true;
      if (v == "8") m->muted = false;
      if (v == "16") m->videoMuted = false;
      if (v == "32") m->videoMuted = true;
    }
    // These five are already written above from the world's own data, so a copy from the report is
    // dropped and each appears once.
    if (k != "cid" && k != "from" && k != "uid" && k != "plat" && k != "status_seq")
      heads.emplace_back(k, v);
  }
  // Gets the unfiltered heads, since it looks for self_action and share_data itself.
  recordShare(*m, extra);
  // The member who reported gets the notify as well.
  pushToMembers(conf, "status_notify", heads, {});
  tell(WorldEvent::Kind::statusChanged, conf, uid);
}

void ScenarioWorld::postMessage(int64_t cid, int64_t uid, const std::string& text) {
  const WorldConference& conf = requireConference(cid);
  if (!conf.member(uid)) throw CommandRefused(kNotAMember, "not a member");
  auto& room = rooms_[cid];
  // Both counters move on with each message and are shared by all rooms, so the ids within one
  // room rise but may have gaps. onLightDiff() relies on that rising order.
  RoomMessage message{nextMsgId_++, nextBaseMsgId_++, uid, now(),
                      "<msg><text c=\"" + world_text::escapeAttribute(text) + "\"/></msg>"};
  room.push_back(message);
  // The oldest message goes once the room is over its limit; a later history query can no longer
  // return it.
  if (room.size() > kMaxMessagesPerRoom) room.erase(room.begin());
  const WorldUser& from = requireUser(uid);
  Heads heads = {{"uid", std::to_string(uid)},
                 {"app_info", "meeting"},
                 {"room_id", std::to_string(cid)},
                 {"s_msgid2", std::to_string(message.msgId)},
                 {"s_basemsgid", std::to_string(message.baseMsgId)},
                 {"corp_id", "1"},
                 {"from_lid", from.account},
                 {"from_name", from.nameIn(language_)},
                 {"refer_from", "user"},
                 {"time", std::to_string(message.time)}};
  for (const auto& m : conf.members) {
    // The sender gets no copy, nor does anyone who left or declined. People still being invited do
    // get the message.
    if (m.uid == uid || m.state == MemberState::left || m.state == MemberState::rejected)
      continue;
    pushTo(m.uid, TcpPacket{.superCommand = "lightim",
                            .command = "msg_notify",
                            .version = "1.0",
                            .heads = heads,
                            .body = message.body});
  }
}

void ScenarioWorld::setBatchCallAnswer(int64_t code, std::optional<std::string> sceneInfo) {
  // Both values take effect in onAddMember() when the scene is "batch_call". Without scene info
  // that head is left out of the answer.
  batchCallCode_ = code;
  batchCallSceneInfo_ = std::move(sceneInfo);
}

void ScenarioWorld::setReplyCode(const std::string& key, std::optional<int64_t> code) {
  // None lifts the override, and the command's own handler answers again.
  if (code)
    replyCodes_[key] = *code;
  else
    replyCodes_.erase(key);
}

// Gives null for an unknown id where requireConference() throws, so it suits questions that may
// miss. An ended conference is still found.
const WorldConference* ScenarioWorld::conference(int64_t cid) const {
  auto it = conferences_.find(cid);
  return it == conferences_.end() ? nullptr : &it->second;
}

const WorldUser* ScenarioWorld::user(int64_t uid) const {
  auto it = users_.find(uid);
  return it == users_.end() ? nullptr : &it->second;
}

std::string ScenarioWorld::nameOf(int64_t uid) const {
  const WorldUser* u = user(uid);
  // An unknown user goes by their number, so every member has some name to show.
  return u ? u->nameIn(language_) : std::to_string(uid);
}

const std::deque<TcpPacket>& ScenarioWorld::outbox(int64_t uid) const {
  // Lets a reference be returned for a user who has received nothing, without adding an entry. The
  // host has no box, since pushTo() sends their packets over the connection.
  static const std::deque<TcpPacket> kNone;
  auto it = outboxes_.find(uid);
  return it == outboxes_.end() ? kNone : it->second;
}

void ScenarioWorld::addObserver(std::weak_ptr<WorldObserver> observer) {
  // Dropping the expired ones here keeps the list from growing. The world holds observers weakly
  // and does not keep them alive.
  std::erase_if(observers_, [](const auto& w) { return w.expired(); });
  observers_.push_back(std::move(observer));
}

// Scripts.

void ScenarioWorld::run(std::string_view script) {
  if (script.size() > kMaxScriptBytes) throw ScenarioError("scenario script too long");
  size_t lineNo = 0;
  size_t pos = 0;
  // Less-or-equal works with the step below, which sets the position past the end after the last
  // line. For "a\nb" the positions are 0, 2 and 4, so a last line without a line break is still
  // read.
  while (pos <= script.size()) {
    const size_t nl = script.find('\n', pos);
    std::string_view line =
        script.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? script.size() + 1 : nl + 1;
    ++lineNo;
    // The sign starts a comment anywhere in a line, so no name, message or value can contain it.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const auto w = words(line);
    if (w.empty()) continue;
    // Returns the error and leaves the throw to the caller, which keeps it visible at each place
    // that a path ends there.
    auto fail = [&](const std::string& why) -> ScenarioError {
      return ScenarioError("scenario line " + std::to_string(lineNo) + ": " + why);
    };
    auto number = [&](const std::string& text) {
      const auto value = decimal(text);
      if (!value) throw fail("'" + text + "' is no number");
      return *value;
    };
    auto option = [&](const std::string& key) -> std::optional<std::string> {
      // Looks behind the statement word, and the first match wins. The equals sign belongs to the
      // comparison, so "en" does not match a longer key that merely starts with it.
      for (size_t i = 1; i < w.size(); ++i)
        if (w[i].rfind(key + "=", 0) == 0) return w[i].substr(key.size() + 1);
      return std::nullopt;
    };
    auto has = [&](const std::string& word) {
      // The word must match as a whole and may stand at any place after the statement.
      return std::find(w.begin() + 1, w.end(), word) != w.end();
    };
    auto need = [&](size_t n) {
      // The count includes the statement itself: need(3) accepts "join 880001 10002", and its
      // error speaks of 2 arguments.
      if (w.size() < n) throw fail("'" + w[0] + "' needs " + std::to_string(n - 1) + " arguments");
    };
    // Every conference has media type 2 unless the line says "audio"; the word "video" is accepted
    // but changes nothing.
    const int64_t media = has("audio") ? 0 : 2;
    try {
      // Names are one word of the script; "_" stands for a blank in them.
      auto blanks = [](std::string name) {
        std::replace(name.begin(), name.end(), '_', ' ');
        return name;
      };
      if (w[0] == "user") {
        need(3);
        // Adding a user again renames them and resets the platform to "mac" unless the line gives
        // one. The options below are set only when present, so earlier values stay.
        WorldUser& user = addUser(number(w[1]), blanks(w[2]), option("plat").value_or("mac"));
        if (const auto english = option("en")) user.englishName = blanks(*english);
        if (const auto version = option("version")) user.version = *version;
        if (const auto phone = option("phone")) user.phone = *phone;
        if (const auto mobile = option("mobile")) {
          // Any other word is an error, so a misspelt value does not pass for offline.
          if (*mobile != "online" && *mobile != "offline")
            throw fail("mobile= is online or offline, not '" + *mobile + "'");
          user.mobileOnline = *mobile == "online";
        }
      } else if (w[0] == "meeting") {
        need(3);
        const auto creator = option("creator");
        if (!creator) throw fail("a meeting needs creator=UID");
        std::vector<int64_t> members;
        // The list is optional, and the creator need not be in it, as scheduleMeeting() adds them.
        if (const auto list = option("members")) {
          std::string item;
          std::istringstream in(*list);
          while (std::getline(in, item, ',')) members.push_back(number(item));
        }
        WorldConference& meeting =
            scheduleMeeting(number(w[1]), blanks(w[2]), number(*creator),
                            number(option("id").value_or("0")), std::move(members), media,
                            has("encrypt"));
        // Set after the meeting exists, so observers told of its creation do not see the English
        // name yet.
        if (const auto english = option("en")) meeting.englishName = blanks(*english);
      } else if (w[0] == "call") {
        need(4);
        startCall(number(w[1]), number(w[2]), number(w[3]), media, has("encrypt"));
      } else if (w[0] == "join" || w[0] == "leave" || w[0] == "reject") {
        need(3);
        const int64_t cid = number(w[1]);
        const int64_t uid = number(w[2]);
        // Without plat= the empty text is passed, and the member shows the user's own platform.
        if (w[0] == "join") join(cid, uid, option("plat").value_or(""));
        if (w[0] == "leave") leave(cid, uid);
        if (w[0] == "reject") reject(cid, uid);
      } else if (w[0] == "cancel") {
        need(3);
        cancel(number(w[1]), number(w[2]), number(option("reason").value_or("1")));
      } else if (w[0] == "invite") {
        need(3);
        const int64_t cid = number(w[1]);
        // The creator invites unless by= names somebody else. The default is worked out in either
        // case, so an unknown conference is reported here even when by= is given.
        invite(cid, number(w[2]), number(option("by").value_or(std::to_string(
                                      requireConference(cid).creator))));
      } else if (w[0] == "status") {
        need(4);
        Heads heads;
        // The words from the fourth on are heads. Each is split at its first equals sign, so the
        // value may contain more of them.
        for (size_t i = 3; i < w.size(); ++i) {
          const size_t eq = w[i].find('=');
          if (eq == std::string::npos) throw fail("'" + w[i] + "' is no HEAD=VALUE");
          heads.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
        }
        reportStatus(number(w[1]), number(w[2]), heads);
      } else if (w[0] == "message") {
        need(4);
        // The words are joined again with single blanks, so wider gaps in the script do not
        // survive.
        std::string text = w[3];
        for (size_t i = 4; i < w.size(); ++i) text += " " + w[i];
        postMessage(number(w[1]), number(w[2]), text);
      } else if (w[0] == "manage") {
        need(4);
        std::vector<int64_t> uids;
        // The member list is optional, for actions such as "lock_conf" that concern the whole
        // conference.
        if (w.size() > 4) {
          std::string item;
          std::istringstream in(w[4]);
          while (std::getline(in, item, ',')) uids.push_back(number(item));
        }
        manage(number(w[1]), number(w[2]), w[3], uids);
      } else if (w[0] == "event") {
        need(4);
        Heads heads;
        for (size_t i = 4; i < w.size(); ++i) {
          const size_t eq = w[i].find('=');
          if (eq == std::string::npos) throw fail("'" + w[i] + "' is no HEAD=VALUE");
          heads.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
        }
        mediaEvent(number(w[1]), number(w[2]), w[3], heads);
      } else if (w[0] == "idle") {
        need(4);
        idleNotify(number(w[1]), number(w[2]), number(w[3]));
      } else if (w[0] == "refuse-name") {
        need(2);
        refuseNamesWith(w[1]);
      } else if (w[0] == "code") {
        need(3);
        // A dash lifts the override again, so a script can let a command fail for a while and then
        // work.
        setReplyCode(w[1], w[2] == "-" ? std::nullopt : std::optional<int64_t>(number(w[2])));
      } else {
        throw fail("unknown statement '" + w[0] + "'");
      }
    } catch (const CommandRefused& r) {
      // A refusal from an action is turned into a scenario error that names the line.
      throw fail(r.what());
    } catch (const ScenarioError& e) {
      const std::string what = e.what();
      // Errors made by fail() already carry the line number and are passed on unchanged; otherwise
      // the prefix would appear twice.
      if (what.rfind("scenario line ", 0) == 0) throw;
      throw fail(what);
    }
  }
}

// Answers to the host's user.

void ScenarioWorld::onCreate(const TcpCommand& c) {
  // The ids and the numeric heads are read before a conference id is taken, so a refused request
  // uses up no id and leaves no conference.
  const std::vector<int64_t> invitees = uidsOf(c.body, "member", "imid");
  // Greater-or-equal, because the host takes one place beside the invitees.
  if (invitees.size() >= kMaxMembers) throw CommandRefused(kTooLarge, "too many members");
  // Any value other than 1 counts as 0, the kind of conference that does not end with the first
  // leave.
  const int64_t callType = intHead(c, "type") == 1 ? 1 : 0;
  const bool meeting = intHead(c, "meeting") > 0;
  const int64_t mediaType = intHead(c, "media_type", 2);
  const bool encrypt = intHead(c, "encrypt") > 0;
  const int64_t cid = nextCid_++;
  WorldConference& conf = conferences_[cid];
  conf.cid = cid;
  conf.sid = "sid-" + std::to_string(cid);
  conf.creator = hostUid_;
  conf.callType = callType;
  conf.meeting = meeting;
  // Meetings get a number people can enter, derived from the conference id: 880002 gives
  // 600880002. Calls have none.
  conf.id = meeting ? 600000000 + cid : 0;
  conf.mediaType = mediaType;
  conf.encrypt = encrypt;
  conf.name = textHead(c, "conf_name");
  conf.beginTime = now();
  conf.relayId = 5000 + cid % 1000;
  conf.members.push_back(WorldMember{hostUid_, MemberState::joined});
  for (int64_t uid : invitees) {
    // The host and ids listed twice are passed over, so each person has one entry.
    if (uid == hostUid_ || conf.member(uid)) continue;
    // Unknown invitees are created on the spot with a made-up name, where invite() would refuse
    // them.
    if (!users_.count(uid)) addUser(uid, "用户 " + std::to_string(uid));
    conf.members.push_back(WorldMember{uid});
  }
  std::string body = "<member_set>";
  for (const auto& m : conf.members) body += memberElement("member", conf, m);
  body += "</member_set>";
  // The reply comes first, as the client learns the new cid and sid from it.
  reply(c, 200, body,
        {{"uid", std::to_string(hostUid_)},
         {"type", std::to_string(conf.callType)},
         {"encrypt", flag(conf.encrypt)},
         {"ring", "1"},
         {"cid", std::to_string(cid)},
         {"sid", conf.sid},
         {"relayId", std::to_string(conf.relayId)},
         {"mediaType", std::to_string(conf.mediaType)},
         {"recording", "0"}});
  tell(WorldEvent::Kind::conferenceCreated, conf, hostUid_);
  // Everybody but the host is rung, and observers hear of each one separately, after they heard of
  // the conference.
  for (const auto& m : conf.members) {
    if (m.uid == hostUid_) continue;
    pushTo(m.uid, TcpPacket{.superCommand = "multimedia",
                            .command = "create_notify",
                            .version = "9.8",
                            .heads = createNotifyHeads(conf),
                            .body = createNotifyBody(conf)});
    tell(WorldEvent::Kind::memberInvited, conf, m.uid);
  }
}

void ScenarioWorld::onJoin(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  // Throws for an unknown, ended or full conference, and the reply below is then not reached. The
  // host's own join_notify waits until that reply is out.
  join(cid, hostUid_);
  const WorldConference& conf = requireConference(cid);
  // total_num counts those joined, the host included. conf_name follows the language set for the
  // world.
  reply(c, 200, {},
        {{"uid", std::to_string(hostUid_)},
         {"type", std::to_string(conf.callType)},
         {"conf_name", conf.nameIn(language_)},
         {"scene", "default"},
         {"cid", std::to_string(cid)},
         {"sid", conf.sid},
         {"relay_id", std::to_string(conf.relayId)},
         {"total_num", std::to_string(conf.joinedCount())},
         {"media_type", std::to_string(conf.mediaType)},
         {"meeting_source", conf.meeting ? "0" : "1"},
         {"auto_mute", conf.muteOnJoin ? "1" : "0"}});
}

void ScenarioWorld::onLeave(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  const int64_t reason = intHead(c, "reason");
  leave(cid, hostUid_, reason);
  // The conference can be looked up again even if this leave ended it, because ended ones stay in
  // the map.
  reply(c, 200, {},
        {{"uid", std::to_string(hostUid_)},
         {"type", std::to_string(requireConference(cid).callType)},
         {"cid", std::to_string(cid)}});
}

void ScenarioWorld::onReject(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  // For a call between two this already ends the conference, so the reply goes out after observers
  // heard of the end.
  reject(cid, hostUid_, intHead(c, "reason"));
  const WorldConference& conf = requireConference(cid);
  reply(c, 200, {},
        {{"uid", std::to_string(hostUid_)},
         {"cid", std::to_string(cid)},
         {"type", std::to_string(conf.callType)},
         {"media_type", std::to_string(conf.mediaType)}});
}

void ScenarioWorld::onCancel(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  WorldConference& conf = requireConference(cid);
  // The same steps as cancel(), with the reply between the pushes and the events, so observers run
  // once the host is answered.
  cancelledBy(conf, hostUid_, intHead(c, "reason"));
  reply(c, 200, {}, {{"uid", std::to_string(hostUid_)}, {"type", std::to_string(conf.callType)}});
  tell(WorldEvent::Kind::callCancelled, conf, hostUid_);
  endConference(conf);
}

void ScenarioWorld::cancel(int64_t cid, int64_t by, int64_t reason) {
  WorldConference& conf = requireConference(cid);
  // Throws when somebody other than the creator tries, before anything is pushed or changed.
  cancelledBy(conf, by, reason);
  tell(WorldEvent::Kind::callCancelled, conf, by);
  endConference(conf);
}

void ScenarioWorld::cancelledBy(WorldConference& conf, int64_t by, int64_t reason) {
  // Compares with the present creator, so after "trans_admin" the right to cancel has moved as
  // well.
  if (conf.creator != by) throw CommandRefused(kNotAMember, "only the caller cancels");
  Heads heads = {{"cid", std::to_string(conf.cid)},
                 {"uid", std::to_string(by)},
                 {"plat", platOf(by)},
                 {"type", std::to_string(conf.callType)},
                 {"media_type", std::to_string(conf.mediaType)},
                 {"meeting", flag(conf.meeting)},
                 {"reason", std::to_string(reason)}};
  for (const auto& m : conf.members) {
    // Only those still being rung get a cancel_notify. The loop has to run before the next one,
    // which marks everybody as left.
    if (m.state != MemberState::invited) continue;
    pushTo(m.uid, TcpPacket{.superCommand = "multimedia",
                            .command = "cancel_notify",
                            .version = "9.8",
                            .heads = heads});
  }
  for (auto& m : conf.members) m.state = MemberState::left;
  // Records the reason but does not end the conference; both callers tell callCancelled and then
  // call endConference().
  conf.endStatus = 4;
}

void ScenarioWorld::onAddMember(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  WorldConference& conf = requireConference(cid);
  if (conf.ended) throw CommandRefused(kNoSuchConference, "conference ended");
  if (!conf.member(hostUid_)) throw CommandRefused(kNotAMember, "not a member");
  if (textHead(c, "scene") == "batch_call") {
    // Calling everybody again is the service's own business; the answer
    // only tells how far it got.
    Heads heads = {{"uid", std::to_string(hostUid_)}, {"cid", std::to_string(cid)},
                   {"scene", "batch_call"}};
    // The batch call invites nobody here: the answer is the code and text from
    // setBatchCallAnswer(), and the member list stays as it is.
    if (batchCallSceneInfo_) heads.emplace_back("scene_info", *batchCallSceneInfo_);
    reply(c, batchCallCode_, {}, heads);
    return;
  }
  std::vector<int64_t> added;
  // The ids are read and unknown users created before the first invitation, so a malformed list
  // refuses the request with nobody rung.
  for (int64_t uid : uidsOf(c.body, "member", "imid")) {
    if (!users_.count(uid)) addUser(uid, "用户 " + std::to_string(uid));
    if (conf.members.size() >= kMaxMembers && !conf.member(uid))
      throw CommandRefused(kTooLarge, "conference is full");
    added.push_back(uid);
  }
  for (int64_t uid : added) invite(cid, uid, hostUid_);
  // Built after the invitations, so all_user_num counts the new members too.
  Heads heads = addMemberNotifyHeads(conf, hostUid_);
  reply(c, 200, addMemberBody(conf, hostUid_, added), heads);
}

void ScenarioWorld::onGetMember(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  const WorldConference& conf = requireConference(cid);
  std::string body = "<member_set>";
  for (const auto& m : conf.members) body += memberElement("member", conf, m);
  body += "</member_set>";
  // begin_time is in seconds while beginTime holds milliseconds: 1700000000123 goes out as
  // 1700000000. The list includes members who left or declined, with their status.
  reply(c, 200, body,
        {{"cid", std::to_string(cid)},
         {"uid", std::to_string(hostUid_)},
         {"lock_conf", "0"},
         {"meeting", flag(conf.meeting)},
         {"recording", "0"},
         {"begin_time", std::to_string(conf.beginTime / 1000)},
         {"meeting_source", conf.meeting ? "0" : "1"},
         {"status_seq", std::to_string(conf.statusSeq)},
         {"conf_name", conf.nameIn(language_)}});
}

void ScenarioWorld::onManage(const TcpCommand& c) {
  // The minutes part looks at the command first; true means it has dealt with it, and nothing
  // below may run.
  if (answerMinutesManage(c)) return;
  const int64_t cid = intHead(c, "cid");
  WorldConference& conf = requireConference(cid);
  if (!conf.member(hostUid_)) throw CommandRefused(kNotAMember, "not a member");
  // A call turned into a meeting is named by its request unless it has a name.
  if (textHead(c, "action") == "trans_meeting" && conf.name.empty())
    conf.name = textHead(c, "conf_name");
  // Carries out the action and returns the per-member result as text, which both the reply and the
  // notify use. The name is set before this, so the notify already carries it.
  const std::string set = manageMembers(conf, textHead(c, "action"), uidsOf(c.body, "member", "imid"));
  reply(c, 200, "<conference>" + set + "</conference>", {{"uid", std::to_string(hostUid_)}});
  pushManage(conf, hostUid_, textHead(c, "action"), set);
}

void ScenarioWorld::manage(int64_t cid, int64_t by, const std::string& action,
                           const std::vector<int64_t>& uids) {
  WorldConference& conf = requireConference(cid);
  // This is an error of the script or caller and no refusal of a command, so it goes out as a
  // ScenarioError.
  if (!conf.member(by)) throw ScenarioError("user " + std::to_string(by) + " is no member");
  // The inner call runs first, so the members are already changed when the notify is built.
  pushManage(conf, by, action, manageMembers(conf, action, uids));
}

std::string ScenarioWorld::manageMembers(WorldConference& conf, const std::string& action,
                                         const std::vector<int64_t>& uids) {
  // The outer test picks the pair of actions, the assignment tells them apart: "unlock_conf" gives
  // false. The lines below follow the same pattern.
  if (action == "lock_conf" || action == "unlock_conf") conf.locked = action == "lock_conf";
  if (action == "trans_meeting") conf.meeting = true;
  // A member's start of AI minutes or recording holds for the meeting, as the
  // user's own does.
  if (action == "start_aigc" || action == "stop_aigc") conf.aigc = action == "start_aigc";
  if (action == "start_record" || action == "stop_record")
    conf.recording = action == "start_record";
  std::string set = "<member_set>";
  // Each id named gets an entry in the result. Code 5 is for somebody who is no member, 0 for all
  // others, even when the action does nothing to the single member.
  for (int64_t uid : uids) {
    WorldMember* m = conf.member(uid);
    std::string code = "0";
    if (!m) {
      code = "5";
    } else if (action == "mute") {
      m->muted = true;
    } else if (action == "unmute") {
      m->muted = false;
    } else if (action == "mute_video") {
      m->videoMuted = true;
    } else if (action == "unmute_video") {
      m->videoMuted = false;
    } else if (action == "trans_admin") {
      // The creator is also shown as admin, so the role moves with this one field. If several ids
      // are named, the last one gets it.
      conf.creator = uid;
    } else if (action == "cancel_add") {
      m->state = MemberState::left;  // an invited room device withdrawn
    }
    std::string phone;
    const WorldUser* u = user(uid);
    // A forward to phone names the number the service rings.
    if (m && action == "trans_pstn" && u && !u->phone.empty())
      phone = attr("phone_type", "1") + attr("phone", u->phone);
    set += "<member" + attr("imid", std::to_string(uid)) + attr("code", code) + phone + "/>";
  }
  // A "remove_member" has changed nobody so far; pushManage() does that after its notify.
  return set + "</member_set>";
}

void ScenarioWorld::pushManage(WorldConference& conf, int64_t by, const std::string& action,
                               const std::string& memberSet) {
  // The increment raises the conference's own counter, so each manage_notify has a higher
  // status_seq than the one before.
  Heads heads = {{"action", action},
                 {"cid", std::to_string(conf.cid)},
                 {"uid", std::to_string(by)},
                 {"plat", platOf(by)},
                 {"type", std::to_string(conf.callType)},
                 {"meeting", flag(conf.meeting)},
                 {"status_seq", std::to_string(++conf.statusSeq)}};
  if (const std::string& name = conf.nameIn(language_); !name.empty())
    heads.emplace_back("conf_name", name);
  // The people of the meeting and those in it, as every client's status bar shows them.
  const auto present =
      std::count_if(conf.members.begin(), conf.members.end(), [](const WorldMember& m) {
        // Invited and joined members count as present. This all_user_num can thus be lower than
        // the one in join_notify, which counts every entry in the list.
        return m.state != MemberState::left && m.state != MemberState::rejected;
      });
  heads.emplace_back("all_user_num", std::to_string(present));
  heads.emplace_back("alive_num", std::to_string(conf.joinedCount()));
  pushToMembers(conf, "manage_notify", heads, "<conference>" + memberSet + "</conference>");
  // The removed members hear of it before they are out.
  if (action != "remove_member") return;
  // The ids are read back from the result text that manageMembers() wrote. Those with code 5 are
  // in it too, but the lookup finds no member for them.
  for (const auto& e : elementsNamed(memberSet, "member")) {
    const auto uid = decimal(attributeOf(e, "imid").value_or(""));
    if (WorldMember* m = uid ? conf.member(*uid) : nullptr) {
      m->state = MemberState::left;
      // Tells a removal from a leave of one's own: serverStatus() answers "7" for it when it
      // concerns the host.
      m->removed = true;
    }
  }
  // Removing the last joined member, or one side of a call, ends the conference.
  endAfterLeave(conf);
}

void ScenarioWorld::refuseNamesWith(std::string word) {
  // An empty word must not get in, because it is found in every name and onStatus() would then
  // refuse them all.
  if (!word.empty()) refusedNameWords_.push_back(std::move(word));
}

void ScenarioWorld::onStatus(const TcpCommand& c) {
  // As in onManage(), true means the minutes part has answered already.
  if (answerMinutesStatus(c)) return;
  const int64_t cid = intHead(c, "cid");
  // Without a name the member's own name comes back; that needs no check.
  if (textHead(c, "self_action") == "customize_name" && headOf(c.heads, "customized_name")) {
    const std::optional<std::string> name =
        world_text::fromBase64(textHead(c, "customized_name"));
    if (!name) throw CommandRefused(kBadRequest, "customized_name is no Base64");
    // An empty name is caught as well, since the search finds nothing in it either.
    if (name->find_first_not_of(" \t") == std::string::npos)
      throw CommandRefused(kNameNotCompliant, "blank meeting name");
    // A match anywhere inside the name refuses it, and upper and lower case count as different.
    for (const auto& word : refusedNameWords_)
      if (name->find(word) != std::string::npos)
        throw CommandRefused(kNameNotCompliant, "meeting name not compliant");
  }
  // Collects what goes on to the other members. The address heads are written anew by
  // reportStatus(), and the command's own action is not passed on.
  Heads extra;
  for (const auto& [k, v] : c.heads)
    if (k != "plat" && k != "uid" && k != "cid" && k != "action") extra.emplace_back(k, v);
  // Throws if the host is no member, before the reply is sent.
  reportStatus(cid, hostUid_, extra);
  Heads heads = {{"uid", std::to_string(hostUid_)}, {"cid", std::to_string(cid)}};
  // The service hands the share text back as it stored it.
  for (const auto& [k, v] : c.heads)
    if (k == "share_data") heads.emplace_back(k, v);
  reply(c, 200, {}, heads);
}

void ScenarioWorld::onQueryUsrConf(const TcpCommand& c) {
  std::string body = "<conf_set>";
  for (const auto& [cid, conf] : conferences_) {
    if (conf.ended) continue;
    const WorldMember* self = conf.member(hostUid_);
    // Lists conferences the host is invited to or has joined, not those they left or declined.
    if (!self || self->state == MemberState::left || self->state == MemberState::rejected)
      continue;
    body += confElement(conf);
  }
  body += "</conf_set>";
  reply(c, 200, body, {{"uid", std::to_string(hostUid_)}});
}

void ScenarioWorld::onQueryConfList(const TcpCommand& c) {
  const int64_t since = intHead(c, "time");
  std::string body = "<conflist>";
  size_t listed = 0;
  for (const auto& [cid, conf] : conferences_) {
    const WorldMember* self = conf.member(hostUid_);
    // Only open invitations: once the host has joined, left or declined, the conference is no
    // longer listed.
    if (conf.ended || !self || self->state != MemberState::invited) continue;
    // Start times are compared in seconds, as the client sends them. The count rises only for
    // entries that pass the time test, so older invitations do not use up the 20 places.
    if (conf.beginTime / 1000 < since || ++listed > 20) continue;
    // The invitation as the service stored it: heads, an empty line, the body.
    std::string notify = "multimedia 9.8 N 0\r\nmethod=create_notify\r\n";
    for (const auto& [k, v] : createNotifyHeads(conf)) notify += k + "=" + v + "\r\n";
    notify += "\r\n" + createNotifyBody(conf);
    // Encoded because the packet has line breaks and quotes of its own, which would not survive in
    // an attribute.
    body += "<conf" + attr("flag", "0") + attr("data", world_text::base64(notify)) + "/>";
  }
  body += "</conflist>";
  reply(c, 200, body,
        {{"uid", std::to_string(hostUid_)},
         {"time", std::to_string(since)},
         {"index", "0"},
         {"limit", "20"}});
}

void ScenarioWorld::onQueryConfSta(const TcpCommand& c) {
  std::string body = "<conflist>";
  for (int64_t cid : uidsOf(c.body, "conf", "cid")) {
    const WorldConference* conf = conference(cid);
    // An unknown conference is no error here: it gets status "0" and media type "2", so each id
    // asked for has its entry.
    const std::string status = conf ? serverStatus(*conf) : "0";
    body += "<conf" + attr("cid", std::to_string(cid)) + attr("status", status) +
            attr("media_type", conf ? std::to_string(conf->mediaType) : "2") + "/>";
  }
  body += "</conflist>";
  reply(c, 200, body, {{"uid", std::to_string(hostUid_)}});
}

void ScenarioWorld::onIdAlloc(const TcpCommand& c) {
  std::string body = "<data>";
  // Counting starts afresh with each command, so two phones get 4110000001 and 4110000002, and the
  // next request begins with the first number again. The ids are not entered as users.
  int64_t next = 4110000001;
  for (const auto& phone : elementsNamed(c.body, "phone")) {
    const std::string value = attributeOf(phone, "value").value_or("");
    body += "<phone" + attr("value", value) + attr("id", std::to_string(next++)) +
            attr("name", value) + "/>";
  }
  body += "</data>";
  reply(c, 200, body, {{"uid", std::to_string(hostUid_)}});
}

void ScenarioWorld::onTimer(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  WorldConference& conf = requireConference(cid);
  // Creates the timer on first use, even for a query. The conference is looked up before, so an
  // unknown id leaves no timer behind.
  Timer& t = timers_[cid];
  const std::string action = textHead(c, "action");
  if (action == "set") {
    t.action = "set";
    t.expiry = intHead(c, "expiry");
    t.ringing = intHead(c, "ringing");
  } else if (action == "cancel" || action == "pause" || action == "resume") {
    // Expiry and ringing stay as "set" left them, so a resumed timer reports the same values as
    // before the pause.
    t.action = action;
  } else if (action != "query" && !action.empty()) {
    // Thrown before the sequence number moves, so a refused action leaves the timer unchanged.
    throw CommandRefused(kBadRequest, "unknown timer action " + action);
  }
  // A query, or a request without an action, only reads: who changed the timer last, when, and the
  // sequence number stay as they are.
  if (action != "query" && !action.empty()) {
    t.opUser = hostUid_;
    t.opTimestamp = now();
    ++t.seq;
  }
  // "running" is 1 after "set" or "resume" and 0 otherwise. "ttl" repeats the full expiry and does
  // not count down.
  Heads heads = {{"uid", std::to_string(hostUid_)},
                 {"cid", std::to_string(cid)},
                 {"action", t.action},
                 {"expiry", std::to_string(t.expiry)},
                 {"ttl", std::to_string(t.expiry)},
                 {"running", t.action == "set" || t.action == "resume" ? "1" : "0"},
                 {"ringing", std::to_string(t.ringing)},
                 {"op_timestamp", std::to_string(t.opTimestamp)},
                 {"op_user", std::to_string(t.opUser)},
                 {"creator", std::to_string(conf.creator)},
                 {"timer_status_seq", std::to_string(t.seq)},
                 {"server_timestamp", std::to_string(now())},
                 {"cost_time", "0"}};
  reply(c, 200, {}, heads);
  // The members hear of changes with the same heads as the reply; a query is answered to the host
  // alone.
  if (action != "query" && !action.empty()) pushToMembers(conf, "timer_notify", heads, {});
}

void ScenarioWorld::onSyncKey(const TcpCommand& c) {
  // Replied before the action is looked at, so the command is answered whatever its action. "ask"
  // and "ack" then continue the key exchange.
  reply(c, 200, {},
        {{"uid", std::to_string(hostUid_)},
         {"plat", platOf(hostUid_)},
         {"sync_id", textHead(c, "sync_id")}});
  const std::string action = textHead(c, "action");
  if (action == "ask") answerKeyAsk(c);
  if (action == "ack") forwardKeyAck(c);
}

void ScenarioWorld::onPlainOk(const TcpCommand& c) {
  reply(c, 200, {}, {{"uid", std::to_string(hostUid_)}});
}

// The other members' clients hear of a feedback report on the conference.
void ScenarioWorld::onReport(const TcpCommand& c) {
  const int64_t cid = intHead(c, "cid");
  // Answered with 200 in any case. For an unknown conference, or one the host is not in, the
  // handler then stops without a notify.
  reply(c, 200, {}, {{"uid", std::to_string(hostUid_)}});
  const auto it = conferences_.find(cid);
  if (it == conferences_.end() || !it->second.member(hostUid_)) return;
  const Heads heads = {{"uid", std::to_string(hostUid_)},
                       {"plat", platOf(hostUid_)},
                       {"cid", std::to_string(cid)},
                       {"related_uids", textHead(c, "related_uids")},
                       {"traceid", textHead(c, "traceid")},
                       {"scene", textHead(c, "scene")},
                       {"action", textHead(c, "action")}};
  for (const auto& m : it->second.members) {
    // Only the others who have joined are told; people still being invited are passed over.
    if (m.uid == hostUid_ || m.state != MemberState::joined) continue;
    pushTo(m.uid, TcpPacket{.superCommand = "multimedia", .command = "report_notify",
                            .version = "9.8", .heads = heads});
  }
}

void ScenarioWorld::tagCaption(int64_t cid, int64_t uid, int64_t textId, int64_t tag,
                               int64_t action, int64_t count,
                               const std::optional<TaggedLine>& line) {
  const WorldConference& conf = requireConference(cid);
  const Heads heads = {{"uid", std::to_string(uid)},
                       {"cid", std::to_string(cid)},
                       {"event_type", "tag"},
                       {"ctime", std::to_string(now())}};
  // With a line, the event gets its start, text and speaker; without one, the element is closed at
  // once.
  const std::string body = "<event_list><event text_id=\"" + std::to_string(textId) + "\" tag=\"" +
                           std::to_string(tag) + "\" action=\"" + std::to_string(action) +
                           "\" count=\"" + std::to_string(count) + "\"" +
                           (line ? world_text::taggedLineXml(*line) : "/>") + "</event_list>";
  // Goes to everyone present, including the one who set the tag.
  pushToMembers(conf, "event", heads, body);
}

void ScenarioWorld::onLightRequest(const TcpCommand& c) {
  // A chat room has the id of its conference, so the number is looked up among the conferences.
  const auto room = decimal(textHead(c, "room_id"));
  if (!room) throw CommandRefused(kBadRequest, "room_id is no conference");
  const WorldConference& conf = requireConference(*room);
  if (!conf.member(hostUid_)) throw CommandRefused(kNotAMember, "not a member");
  auto& messages = rooms_[*room];
  // The body is stored and passed on just as the client sent it, whereas postMessage() builds one
  // from plain text.
  RoomMessage message{nextMsgId_++, nextBaseMsgId_++, hostUid_, now(), c.body};
  messages.push_back(message);
  if (messages.size() > kMaxMessagesPerRoom) messages.erase(messages.begin());
  // Returns both ids given to the message, so the client can match its own message with the
  // history later.
  reply(c, 200, {},
        {{"uid", std::to_string(hostUid_)},
         {"app_info", "meeting"},
         {"room_id", std::to_string(*room)},
         {"s_msgid2", std::to_string(message.msgId)},
         {"s_basemsgid", std::to_string(message.baseMsgId)}});
  const WorldUser& self = requireUser(hostUid_);
  Heads heads = {{"uid", std::to_string(hostUid_)},
                 {"app_info", "meeting"},
                 {"room_id", std::to_string(*room)},
                 {"s_msgid2", std::to_string(message.msgId)},
                 {"s_basemsgid", std::to_string(message.baseMsgId)},
                 {"from_lid", self.account},
                 {"from_name", self.nameIn(language_)},
                 {"refer_from", "user"},
                 {"time", std::to_string(message.time)}};
  for (const auto& m : conf.members) {
    if (m.uid == hostUid_ || m.state == MemberState::left) continue;
    pushTo(m.uid, TcpPacket{.superCommand = "lightim",
                            .command = "msg_notify",
                            .version = "1.0",
                            .heads = heads,
                            .body = message.body});
  }
}

void ScenarioWorld::onLightDiff(const TcpCommand& c) {
  const auto room = decimal(textHead(c, "room_id"));
  if (!room) throw CommandRefused(kBadRequest, "room_id is no conference");
  // A room nobody has written in yet gives an empty list and is answered like any other.
  const auto& messages = rooms_[*room];
  std::string body = "<room" + attr("result", "0") +
                     attr("unread_count", std::to_string(messages.size())) +
                     attr("room_id", std::to_string(*room));
  // The newest stored message sets the two "next" ids, also when the stop id keeps it out of the
  // list. An empty room answers 0 for both.
  const RoomMessage* lastOne = messages.empty() ? nullptr : &messages.back();
  body += attr("next_s_basemsgid", std::to_string(lastOne ? lastOne->baseMsgId : 0)) +
          attr("next_s_msgid2", std::to_string(lastOne ? lastOne->msgId : 0)) + ">";
  // Up to 20 messages before the stop id, the newest of them.
  std::optional<int64_t> stop;
  // This loop's room is an element of the request and hides the number above. The last element
  // with a stop id counts.
  for (const auto& room : elementsNamed(c.body, "room"))
    if (auto text = attributeOf(room, "stop_s_msgid2")) stop = decimal(*text);
  // Steps back over the messages from the stop id on, so that one is left out itself. In a room
  // with ids 1 to 30 and stop 25, end becomes 24 and first 4, which gives the ids 5 to 24.
  size_t end = messages.size();
  while (stop && end > 0 && messages[end - 1].msgId >= *stop) --end;
  const size_t first = end > 20 ? end - 20 : 0;
  for (size_t i = first; i < end; ++i) {
    const RoomMessage& m = messages[i];
    const WorldUser* from = user(m.uid);
    // Rebuilds the notify as text with a colon between name and value, while the stored
    // invitations in onQueryConfList() use an equals sign.
    std::string text = "lightim 1.0 N 0\r\n";
    text += "method:msg_notify\r\n";
    text += "uid:" + std::to_string(m.uid) + "\r\n";
    text += "app_info:meeting\r\n";
    text += "room_id:" + std::to_string(*room) + "\r\n";
    text += "s_msgid2:" + std::to_string(m.msgId) + "\r\n";
    text += "s_basemsgid:" + std::to_string(m.baseMsgId) + "\r\n";
    text += "from_name:" + (from ? from->nameIn(language_) : std::string()) + "\r\n";
    // The blank line separates the heads from the message body.
    text += "time:" + std::to_string(m.time) + "\r\n\r\n" + m.body;
    body += "<msgs" + attr("body", world_text::base64(text)) + "/>";
  }
  body += "</room>";
  reply(c, 200, body,
        {{"uid", std::to_string(hostUid_)}, {"app_info", "meeting"}, {"is_forward", "1"}});
}

void ScenarioWorld::onLightAck(const TcpCommand& c) {
  // How far the host has read is not recorded; the acknowledgement only gets its answer.
  reply(c, 200, {}, {{"uid", std::to_string(hostUid_)}, {"app_info", "meeting"}});
}

// Helpers.

WorldConference& ScenarioWorld::requireConference(int64_t cid) {
  auto it = conferences_.find(cid);
  // Ended conferences stay in the map and are found, so actions that need a running one test
  // "ended" themselves.
  if (it == conferences_.end())
    throw CommandRefused(kNoSuchConference, "no conference " + std::to_string(cid));
  return it->second;
}

const WorldUser& ScenarioWorld::requireUser(int64_t uid) const {
  auto it = users_.find(uid);
  // Throws the scenario error, not a refusal: run() adds the line number to it, and answerWith()
  // answers it with 404.
  if (it == users_.end()) throw ScenarioError("no user " + std::to_string(uid));
  return it->second;
}

std::string ScenarioWorld::platOf(int64_t uid) const {
  const WorldUser* u = user(uid);
  // The fallback is the same platform that a script's user line gives when it names none.
  return u ? u->plat : "mac";
}

std::string ScenarioWorld::memberPlat(const WorldMember& m) const {
  // The client a member joined with goes before the platform of their user entry.
  return m.client.empty() ? platOf(m.uid) : m.client;
}

std::string ScenarioWorld::serverStatus(const WorldConference& conf) const {
  // The status as the host sees it. A removal of the host comes first, even after the conference
  // has ended. A running one is "2" with somebody in it and "1" with nobody; an ended one gives
  // its end status, 4 for cancelled, 5 for rejected and 6 for left.
  const WorldMember* self = conf.member(hostUid_);
  if (self && self->removed) return "7";
  if (!conf.ended) return conf.joinedCount() ? "2" : "1";
  return std::to_string(conf.endStatus);
}

void ScenarioWorld::pushToMembers(const WorldConference& conf, const std::string& command,
                                  const Heads& heads, const std::string& body,
                                  std::optional<int64_t> also) {
  for (const auto& m : conf.members) {
    const bool gone = m.state == MemberState::left || m.state == MemberState::rejected;
    // An empty "also" equals no uid, so without it everybody who is gone is passed over. With it,
    // that one member still hears of their own leaving.
    if (gone && m.uid != also) continue;
    pushTo(m.uid, TcpPacket{.superCommand = "multimedia",
                            .command = command,
                            .version = "9.8",
                            .heads = heads,
                            .body = body});
  }
}

void ScenarioWorld::pushTo(int64_t uid, TcpPacket packet) {
  // Only the host's packets wait; other users' packets go to their boxes at once, even during a
  // command.
  if (uid == hostUid_ && holdPushes_) return heldPushes_.push_back(std::move(packet));
  // Before the host connects, its user is offline and misses the push.
  if (uid == hostUid_) return connected() ? notify(std::move(packet)) : void();
  packet.notify = true;
  auto& box = outboxes_[uid];
  box.push_back(std::move(packet));
  // The oldest packet makes room, so a box that nobody empties keeps the latest ones.
  if (box.size() > kMaxOutbox) box.pop_front();
}

void ScenarioWorld::speak(int64_t cid, int64_t uid, int64_t textId, const std::string& text,
                          bool final) {
  const WorldConference* conf = conference(cid);
  // Speech in an unknown or ended conference is ignored without an error, unlike the actions that
  // go through requireConference().
  if (!conf || conf->ended) return;
  std::erase_if(observers_, [](const auto& w) { return w.expired(); });
  // Works on a copy, because an observer may add another one while it is being called, which would
  // change the list under the loop.
  const auto observers = observers_;
  const WorldEvent event{WorldEvent::Kind::captionSpoken, cid, uid, textId, text, final};
  // The lock keeps the observer alive for the length of the call; one that went away in the
  // meantime is passed over.
  for (const auto& weak : observers)
    if (auto o = weak.lock()) o->onWorldEvent(event, *conf);
}

void ScenarioWorld::setSpeaker(int64_t cid, int64_t uid) {
  const WorldConference* conf = conference(cid);
  // Ignored for an ended conference, as in speak().
  if (!conf || conf->ended) return;
  tell(WorldEvent::Kind::speakerChanged, *conf, uid);
}

void ScenarioWorld::tell(WorldEvent::Kind kind, const WorldConference& conf, int64_t uid) {
  std::erase_if(observers_, [](const auto& w) { return w.expired(); });
  // Copied for the same reason as in speak(). Observers are called directly, before tell()
  // returns, so they see the conference as it is at this point of the action.
  const auto observers = observers_;
  const WorldEvent event{kind, conf.cid, uid};
  for (const auto& weak : observers)
    if (auto o = weak.lock()) o->onWorldEvent(event, conf);
}

void ScenarioWorld::endAfterLeave(WorldConference& conf) {
  // A call between two ends with the first one who leaves. Any other conference goes on until
  // nobody is joined; people who are merely invited do not keep it open.
  if (conf.ended || (conf.callType != 1 && conf.joinedCount() != 0)) return;
  conf.endStatus = 6;
  endConference(conf);
}

void ScenarioWorld::endConference(WorldConference& conf) {
  if (conf.ended) return;
  // Set before observers are told, and the test above lets it happen once, so conferenceEnded is
  // told a single time. The conference stays in the map for later status queries.
  conf.ended = true;
  tell(WorldEvent::Kind::conferenceEnded, conf, 0);
}

void ScenarioWorld::forgetShare(int64_t cid, int64_t uid) {
  WorldMember* m = requireConference(cid).member(uid);
  if (!m) throw CommandRefused(kNotAMember, "not a member");
  // Clears what the member list tells about the share without a status_notify, so other clients
  // see it only when they ask for the list.
  m->shareMode.clear();
  m->shareKind.clear();
  m->shareData.clear();
}

// A member list tells who shares what, as the service keeps it from the
// members' own share reports.
void ScenarioWorld::recordShare(WorldMember& m, const Heads& heads) {
  const std::optional<std::string> action = headOf(heads, "self_action");
  // Most status reports have no self_action and leave the share as it is.
  if (!action) return;
  const std::optional<std::string> data = headOf(heads, "share_data");
  // Starting a share replaces the one before. Without share_data the text becomes empty, so
  // nothing of the old share is left over.
  const auto start = [&](const char* kind) {
    m.shareMode = "1";
    m.shareKind = kind;
    m.shareData = data.value_or("");
  };
  if (*action == "share_screen") start("screen_share");
  else if (*action == "start_lum_share") start("lum_share");
  else if (*action == "start_rezizodivi") start("rezizodivi");
  else if ((*action == "update_rezizodivi" || *action == "update_lum_share") && data)
    m.shareData = *data;
  else if (*action == "pause_share" || *action == "pause_lum_share") {
    // "1" is a running share and "2" a paused one. Without a share there is nothing to pause, and
    // the report is ignored.
    if (!m.shareKind.empty()) m.shareMode = "2";
  } else if (*action == "continue_share" || *action == "continue_lum_share") {
    if (!m.shareKind.empty()) m.shareMode = "1";
  } else if (*action == "cancel_share" || *action == "cancel_lum_share" ||
             *action == "cancel_rezizodivi") {
    // An empty kind is what marks "no share": memberElement() then leaves out all three share
    // attributes.
    m.shareMode.clear();
    m.shareKind.clear();
    m.shareData.clear();
  }
}

std::string ScenarioWorld::memberElement(const std::string& tag, const WorldConference& conf,
                                         const WorldMember& m) const {
  const WorldUser* u = user(m.uid);
  const std::string name = nameOf(m.uid);
  // A muted member is written as "2" and not "1". Version and share attributes appear only when
  // there is something to tell, and a user who is not known gets an empty lid.
  return "<" + tag + attr("imid", std::to_string(m.uid)) +
         attr("lid", u ? u->account : std::string()) + attr("name", name) +
         attr("display_name", name) + attr("plat", memberPlat(m)) +
         (u && !u->version.empty() ? attr("version", u->version) : std::string()) +
         attr("status", statusWire(m.state)) + attr("state", "0") +
         attr("mute", m.muted ? "2" : "0") + attr("video_mute", m.videoMuted ? "2" : "0") +
         attr("admin", flag(m.uid == conf.creator)) +
         (m.shareKind.empty() ? std::string()
                              : attr("share_mode", m.shareMode) + attr("share_status", m.shareKind) +
                                    attr("share_data", m.shareData)) +
         attr("status_seq", std::to_string(m.statusSeq)) + "/>";
}

std::string ScenarioWorld::confElement(const WorldConference& conf) const {
  // The status is the host's view from serverStatus(), the name follows the world's language, and
  // the start time is in seconds.
  std::string out =
      "<conf" + attr("sid", conf.sid) + attr("cid", std::to_string(conf.cid)) +
      attr("type", std::to_string(conf.callType)) + attr("id", std::to_string(conf.id)) +
      attr("creator", std::to_string(conf.creator)) + attr("upgrade", "0") +
      attr("status", serverStatus(conf)) + attr("media_type", std::to_string(conf.mediaType)) +
      attr("conf_name", conf.nameIn(language_)) + attr("meeting", flag(conf.meeting)) +
      attr("admin", std::to_string(conf.creator)) + attr("encrypt", flag(conf.encrypt)) +
      attr("alive_num", std::to_string(conf.joinedCount())) +
      attr("begin_time", std::to_string(conf.beginTime / 1000)) +
      attr("all_user_num", std::to_string(conf.members.size())) +
      attr("actual_media_type", std::to_string(conf.mediaType)) +
      (conf.scene.empty() ? std::string() : attr("scene", conf.scene)) + ">";
  for (const auto& m : conf.members) {
    const WorldUser* u = user(m.uid);
    const std::string name = nameOf(m.uid);
    // The host is written as "self" and everybody else as "peer", whoever created the conference.
    out += std::string(m.uid == hostUid_ ? "<self" : "<peer") + attr("id", std::to_string(m.uid)) +
           attr("lid", u ? u->account : std::string()) + attr("name", name) +
           attr("plat", memberPlat(m)) + attr("status", statusWire(m.state)) + "/>";
  }
  return out + "</conf>";
}

Heads ScenarioWorld::createNotifyHeads(const WorldConference& conf) const {
  // The heads describe the conference from its creator's side: uid and plat are the creator's, and
  // s_basemsgid repeats the conference id. onQueryConfList() stores the same heads as text.
  return {{"cid", std::to_string(conf.cid)},
          {"sid", conf.sid},
          {"conf_name", conf.nameIn(language_)},
          {"encrypt", flag(conf.encrypt)},
          {"media_type", std::to_string(conf.mediaType)},
          {"id", std::to_string(conf.id)},
          {"type", std::to_string(conf.callType)},
          {"recording", "0"},
          {"meeting", flag(conf.meeting)},
          {"s_basemsgid", std::to_string(conf.cid)},
          {"uid", std::to_string(conf.creator)},
          {"upgrade", "0"},
          {"plat", platOf(conf.creator)},
          {"actual_media_type", std::to_string(conf.mediaType)},
          {"media_dire", "15"},
          {"ring", "1"}};
}

std::string ScenarioWorld::createNotifyBody(const WorldConference& conf) const {
  std::string out = "<conference>";
  // Stands in as the inviter when the creator is not in the member list, so the element is always
  // there.
  const WorldMember creator{conf.creator, MemberState::joined};
  out += memberElement("inviter", conf, conf.member(conf.creator) ? *conf.member(conf.creator)
                                                                   : creator);
  out += "<member_set>";
  // The creator is left out, having been written as the inviter already.
  for (const auto& m : conf.members)
    if (m.uid != conf.creator) out += memberElement("member", conf, m);
  return out + "</member_set></conference>";
}

Heads ScenarioWorld::addMemberNotifyHeads(const WorldConference& conf, int64_t by) const {
  // Here uid and plat belong to the inviter, while "admin" names the creator; the two differ when
  // another member invites.
  return {{"cid", std::to_string(conf.cid)},
          {"s_basemsgid", std::to_string(conf.cid)},
          {"uid", std::to_string(by)},
          {"id", std::to_string(conf.id)},
          {"plat", platOf(by)},
          {"sid", conf.sid},
          {"scene", "default"},
          {"upgrade", "0"},
          {"media_type", std::to_string(conf.mediaType)},
          {"conf_name", conf.nameIn(language_)},
          {"encrypt", flag(conf.encrypt)},
          {"meeting", flag(conf.meeting)},
          {"admin", std::to_string(conf.creator)},
          {"alive_num", std::to_string(conf.joinedCount())},
          {"all_user_num", std::to_string(conf.members.size())},
          {"type", std::to_string(conf.callType)},
          {"begin_time", std::to_string(conf.beginTime / 1000)},
          {"actual_media_type", std::to_string(conf.mediaType)}};
}

std::string ScenarioWorld::addMemberBody(const WorldConference& conf, int64_t by,
                                         const std::vector<int64_t>& added) const {
  std::string out = "<conference>";
  // Like the creator in createNotifyBody(), an inviter who is no member is written from a plain
  // joined entry.
  const WorldMember inviter{by, MemberState::joined};
  out += memberElement("inviter", conf, conf.member(by) ? *conf.member(by) : inviter);
  out += "<member_set>";
  // Ids that are not in the member list are left out. The second list below then holds everybody,
  // the added ones and the inviter included.
  for (int64_t uid : added)
    if (const WorldMember* m = conf.member(uid)) out += memberElement("member", conf, *m);
  out += "</member_set><all_members>";
  for (const auto& m : conf.members) out += memberElement("member", conf, m);
  return out + "</all_members></conference>";
}

}  // namespace service
