// Plays the program's short sounds: the three built-in alert sounds by id and wave files
// from disk, always asynchronously, so the caller never waits for a sound to end.
#pragma once

#include <QString>
#include <stdexcept>

namespace qz::devices {

// Raised when a sound id names no built-in sound.
class SoundError : public std::runtime_error {
public:
    SoundError(int number, const QString& text)
        : std::runtime_error(text.toStdString()), m_number(number), m_text(text) {}
    int number() const { return m_number; }
    QString text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};

// Resource path of a built-in sound (":/sounds/<id>.wav"), whether or not it exists.
QString soundResourcePath(int id);

// Starts the built-in sound `id` (101, 102 or 103) and returns at once; the sound started
// before is stopped first. Throws SoundError when there is no such sound. Where nothing can
// be heard (no audio output, or the offscreen platform of the tests) the id is still
// checked but nothing is played.
void PlayResSound(int id);

// Starts the wave file at `path` and returns at once. False when the file does not exist.
bool PlayWaveFile(const QString& path);

// True when sounds are really sent to an audio output on this machine.
bool soundOutputAvailable();

} // namespace qz::devices
