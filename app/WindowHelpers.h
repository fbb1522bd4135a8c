#pragma once
// Small helpers shared by the repair run and the save.
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <string>
#include <utility>

namespace vr {

// Starts or stops the animated image of a view; a stopped one keeps its frame.
inline void animate(QLabel* view, bool on) {
    QMovie* movie = view->movie();
    if (!movie) return;
    if (!on) movie->setPaused(true);
    else if (movie->state() == QMovie::Paused) movie->setPaused(false);
    else if (movie->state() != QMovie::Running) movie->start();
}

// A path as the file layer takes it.
inline std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace vr
