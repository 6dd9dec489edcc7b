#include "console/SoundEffectPlayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <utility>

#include "console/ConfigureHost.h"

namespace vandrel {

SoundEffectPlayer::SoundEffectPlayer() : effect_(std::make_unique<QSoundEffect>()) {
  // The effect is the connections' context: they end with it.
  QObject::connect(effect_.get(), &QSoundEffect::playingChanged, effect_.get(), [this] {
    if (!effect_->isPlaying()) Ended();
  });
  // A file that does not decode never reports its play as stopped.
  QObject::connect(effect_.get(), &QSoundEffect::statusChanged, effect_.get(), [this] {
    if (effect_->status() == QSoundEffect::Error) Ended();
  });
}

SoundEffectPlayer::~SoundEffectPlayer() {
  // Nothing is reported from a player going away.
  ended_ = nullptr;
  effect_->disconnect();
}

void SoundEffectPlayer::Close() {
  effect_->stop();
  Ended();
  effect_->setSource(QUrl());
}

bool SoundEffectPlayer::Open(const std::string& file) {
  if (!WaveFileUsable(file)) return false;
  effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
  return true;
}

void SoundEffectPlayer::Play(std::function<void()> ended) {
  Ended();
  ended_ = std::move(ended);
  playing_ = true;
  // A file still loading plays once it is loaded; one that failed to load
  // (or none opened) does not play at all.
  effect_->play();
  if (effect_->status() == QSoundEffect::Error || effect_->source().isEmpty()) Ended();
}

void SoundEffectPlayer::Ended() {
  if (!playing_) return;
  playing_ = false;
  if (auto ended = std::exchange(ended_, nullptr)) ended();
}

int CountSoundOutputs() { return static_cast<int>(QMediaDevices::audioOutputs().size()); }

}  // namespace vandrel
