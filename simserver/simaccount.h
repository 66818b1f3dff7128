#pragma once

#include <QString>

// A ready-made account on a simulated server: a company, a user of it, one project
// and a valid token, enough for the headers of project requests
// (X-User-Email = email, X-User-Token = token, X-User-Project = projectUid).
struct SimAccount
{
    QString companyUid;
    QString email;
    QString password;
    QString token;
    QString projectUid;
};
