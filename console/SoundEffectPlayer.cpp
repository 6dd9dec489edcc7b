#include "console/SoundEffectPlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QtDebug>
#include <thread>
#include <utility>

#include "console/ConfigureHost.h"

namespace vandrel {

namespace {
// A local wave file loads in milliseconds; the bound only keeps a load that
// never ends from holding up the program's end.
constexpr std::chrono::milliseconds kLoadBound{3000};
}  // namespace

SoundEffectPlayer::SoundEffectPlayer() : effect_(std::make_unique<QSoundEffect>()) {
  // The effect is the connections' context: they end with it.
  QObject::connect(effect_.get(), &QSoundEffect::playingChanged, effect_.get(), [this] {
    if (!effect_->isPlaying()) Ended();
  });
  // A file that does not decode never reports its play as stopped.
  QObject::connect(effect_.get(), &QSoundEffect::statusChanged, effect_.get(), [this] {
    const QSoundEffect::Status status = effect_->status();
    // A file closed during its load still reports its end of loading.
    if (status == QSoundEffect::Ready || status == QSoundEffect::Error) loading_ = false;
    if (status == QSoundEffect::Error) Ended();
  });
}

SoundEffectPlayer::~SoundEffectPlayer() {
  // Nothing is reported from a player going away.
  ended_ = nullptr;
  playing_ = false;
  if (!AwaitLoad(kLoadBound)) qWarning("The warning sound's file did not load within its bound");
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
  // A file loaded before may be ready at once; the same file taken again
  // without a close keeps its load as it is.
  if (effect_->status() == QSoundEffect::Loading) loading_ = true;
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

bool SoundEffectPlayer::AwaitLoad(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (loading_) {
    // The loader's word that the file is in arrives as a queued call to the
    // effect's own parts.
    QCoreApplication::sendPostedEvents(effect_.get(), QEvent::MetaCall);
    for (QObject* part : effect_->children()) QCoreApplication::sendPostedEvents(part, QEvent::MetaCall);
    if (!loading_) break;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int CountSoundOutputs() { return static_cast<int>(QMediaDevices::audioOutputs().size()); }

}  // namespace vandrel
