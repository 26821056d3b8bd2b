#pragma once

#include <QDate>
#include <QString>

// What the staff editor's boxes hold when a save starts: the texts as typed, the dates
// (invalid for an empty box), the department's id (0 for none) and the flags.
struct StaffRecordValues
{
    QString name;
    QString namecode;
    QString tablecode;
    QString phone;
    QDate birthday;
    QString sex;
    QString place;
    QString education;
    QString professional;
    QString school;
    QString job;
    qint64 departmentid = 0;
    QDate entrydate;
    QDate leavedate;
    QString idcard;
    QString zip;
    QString adr;
    QString wxcode;
    QString e_mail;
    QString qq;
    QString remark;
    bool useflag = false; // 离职标志: has left
    bool loginflag_p = false;
    bool loginflag_m = false;
    bool gly_flag = false;
    bool zg_flag = false;
    bool kj_flag = false;
    bool sk_flag = false;
    bool ywy_flag = false;
};
