#pragma once
// The one network manager that picture views and card files download with.
#include <QNetworkAccessManager>

// Owned by the application, so it ends with the event loop it runs on: a
// manager per view would start a network thread per view, and one destroyed
// among the statics at exit would leave its thread working on pending replies.
QNetworkAccessManager& imageNetwork();
