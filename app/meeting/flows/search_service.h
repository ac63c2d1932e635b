#pragma once
// The invite panel's search: a number to dial, the members and suggested
// rooms of the current conference, and the host's own search (recent
// contacts, recommendations, rooms, phone contacts), merged by key into one
// ranked list.
#include <nlohmann/ordered_map.hpp>
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"
#include "app/meeting/service/search_member_entity.h"

class Conference;

class SearchService {
 public:
  static constexpr char kTag[] = "SearchService";
  // In the order the keys were first stored: hits of one rank are listed as
  // they were found, a hit stored again under its key keeps its place.
  using ResultMap = nlohmann::ordered_map<std::string, SearchMemberEntity>;

  static QCoro::Task<std::vector<SearchMemberEntity>> videoSearchMemberImpl(std::string keyword);
  static void _searchPhoneMember(const std::string& keyword, ResultMap& map);
  static void _searchFromMeetingMember(const std::string& keyword, ResultMap& map);
  static QCoro::Task<void> _searchFromNativeMember(std::string keyword, ResultMap& map);
  // The host's answer (JSON text of a list of maps) into the map; entries that
  // are not maps, or whose fields have the wrong kind, are passed over.
  static void _addNativeResults(const std::string& answer, ResultMap& map);
  static void _addNativeResults(const std::string& answer, ResultMap& map, Conference& conference);
  static void _addSearchResult(SearchMemberEntity entity, ResultMap& map);
  static bool _addResultWithkey(const SearchMemberEntity& entity, ResultMap& map,
                                const std::string& key);
  static bool _isValidMember(const SearchMemberEntity& entity);
  static bool _isTheSamePhoneNum(const std::optional<std::string>& dialled,
                                 const std::optional<std::string>& candidate);
  // The ranked list of the map's entities.
  static std::vector<SearchMemberEntity> ranked(const ResultMap& map);
};
