#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class RecordLists;

// The pages name a recording by an id made from its file name (the first 16 hex
// digits of its SHA-256), and find it again only among the entries of the
// record lists: an id that no listed recording has names nothing, so a request
// reaches exactly the files the main window lists, by name, in the recording
// folder.
constexpr int kRecordingIdChars = 16;

QByteArray RecordingId(const QString& fileName);
// 16 lowercase hex digits.
bool IsRecordingId(const QByteArray& id);

struct ListedRecording {
    QString name;
    bool unheard = false;
    int index = -1; // in its list
};
std::optional<ListedRecording> FindListedRecording(const RecordLists& lists, const QByteArray& id);
