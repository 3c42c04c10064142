#pragma once

#include "playback/MediaPlayer.h"

// The base of every media player test double: each operation fails and each
// query answers nothing, so a double overrides only what its tests exercise.
class RefusingMediaPlayer : public MediaPlayer {
public:
    Result open(const QString&) override { return Result::failure(QStringLiteral("refused")); }
    Result play() override { return Result::failure(QStringLiteral("refused")); }
    Result pause() override { return Result::failure(QStringLiteral("refused")); }
    Result seek(std::int64_t) override { return Result::failure(QStringLiteral("refused")); }
    void close() override {}
    std::optional<std::int64_t> lengthMs() const override { return std::nullopt; }
    std::optional<std::int64_t> positionMs() const override { return std::nullopt; }
    std::optional<QString> mode() const override { return std::nullopt; }
};
