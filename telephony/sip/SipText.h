#pragma once

// The journal's texts of the SIP lines (base/TextTable.cpp).
namespace siptext {
constexpr int kRegistered = 1700;
constexpr int kWrongPassword = 1701;
constexpr int kUnknownUser = 1702;
constexpr int kNotRegistered = 1703;
constexpr int kAnsweredElsewhere = 1704;
constexpr int kRefused = 1705;
constexpr int kFarEndSilent = 1706;
constexpr int kTurnedAwayBusy = 1707;
constexpr int kTurnedAwayAudio = 1708;
constexpr int kTurnedAwayUnavailable = 1709;
constexpr int kTurnedAwayUncounted = 1710;
constexpr int kPickedUpOnPhone = 1150;
constexpr int kDialledOnPhone = 1152;
constexpr int kPhonesQuiet = 1175;
} // namespace siptext
