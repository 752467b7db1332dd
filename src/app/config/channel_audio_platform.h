#pragma once

#include "services/audio_platform.h"

namespace norvel {

class PlatformChannels;

// The audio platform on the named channels: conversion on the audio conversion channel, interruptions
// on the interruption channel (one listener per process: the platform set last has it).
class ChannelAudioPlatform : public AudioPlatform
{
public:
    explicit ChannelAudioPlatform(PlatformChannels &channels);
    ~ChannelAudioPlatform() override;
    ChannelAudioPlatform(const ChannelAudioPlatform &) = delete;
    ChannelAudioPlatform &operator=(const ChannelAudioPlatform &) = delete;

    [[nodiscard]] QCoro::Task<bool> convertWavToM4a(QString inputPath, QString outputPath) override;
    [[nodiscard]] QCoro::Task<bool> segmentM4a(QString inputPath, QString outputPath, double startSec,
                                               double endSec) override;
    void setInterruptionListener(InterruptionListener listener) override;

    // Native code reports interruptions on this channel method.
    static constexpr auto interruptionMethod = "onInterruption";

private:
    PlatformChannels &m_channels;
};

} // namespace norvel
