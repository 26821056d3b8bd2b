#pragma once

#include "core/runtime/MessageSink.h"

class QWidget;

// A window that may hold work the operator has not saved yet: before it closes it asks
// whether to save, and the stop of the program names it.
class UnsavedWork
{
public:
    virtual ~UnsavedWork() = default;

    virtual bool hasUnsavedWork() const = 0;

    // "当前数据已更改，是否保存？" with Yes, No and Cancel, Yes the default.
    static MessageSink::Answer askToSave(QWidget *parent);
};
