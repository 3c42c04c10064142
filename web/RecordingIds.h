#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class RecordLists;

// The pages name a recording by an id made from its file name (the first 16 hex
// digits of its SHA-256), and find it again only among the entries of the
// record lists and the catalogue's recordings a search has shown
// (web/WebSearch.h): an id that none of them has names nothing, so a request
// reaches only files the program itself wrote or found, by name, in the
// recording folder.
constexpr int kRecordingIdChars = 16;

QByteArray RecordingId(const QString& fileName);
// 16 lowercase hex digits.
bool IsRecordingId(const QByteArray& id);

// A name the lists or the catalogue hold (files edited by hand) may be joined
// to the recording folder only when it is a plain file name.
bool IsPlainFileName(const QString& name);

struct ListedRecording {
    QString name;
    bool unheard = false;
    int index = -1; // in its list; -1 for a recording the lists do not hold
};
std::optional<ListedRecording> FindListedRecording(const RecordLists& lists, const QByteArray& id);
