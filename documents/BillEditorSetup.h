#pragma once

#include <QString>

#include <initializer_list>

class ActivityIndicator;
class HttpClient;
class MemTable;
class QWidget;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

// What both bill editors set up alike when they are made.

// The one-level and two-level lookup panels (PL_OneQuery, PL_TwoQuery), hidden until a box
// or a popup column drops them down.
void BuildBillLookupPanels(QWidget *editor, QWidget *&onePanel, TFrm_AA_OneQuery *&oneQuery,
                           QWidget *&twoPanel, TFrm_AA_TwoQuery *&twoQuery);

// Reads the editor's label captions (set setName) into labels in a worker, with the
// indicator turning, and puts them on the labels of the panels named.
void StartBillLabelWorker(QWidget *editor, ActivityIndicator *indicator, MemTable &labels, HttpClient &client,
                          const QString &setName, std::initializer_list<const char *> panels);
