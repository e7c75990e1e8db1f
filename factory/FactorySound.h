// The production pages' sounds (":/images/start.wav", "pass.wav", "alarm.wav",
// "class.wav"). One entry point so that tests can hear what a page played.
#pragma once
#include <QString>

#include <functional>

// Plays a sound resource once, without waiting for it.
void playFactorySound(const QString &resource);

// Replaces the player (tests record the names); an empty function restores it.
void setFactorySoundSink(std::function<void(const QString &resource)> sink);
