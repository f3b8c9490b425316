/*
 * Reduces the shapes a list answer may take to one JSON array, returned as a copy, and throws
 * ModelError where a value has the wrong type. `what` only names the answer in the error text.
 */
#include "app/api/list_rules.h"

#include "app/models/model_error.h"

namespace quorvel::list_rules {

Json resultsOrList(const Json &answer, const QString &what)
{
    if (answer.is_array())
        return answer;
    if (answer.is_object()) {
        const auto it = answer.find("results");
        if (it == answer.end())
            return Json::array();
        if (it->is_null())
            return Json::array();
        if (!it->is_array())
            throw ModelError(QStringLiteral("The %1 answer's \"results\" is not a list").arg(what));
        return *it;
    }
    return Json::array();
}

Json expenseEntries(const Json &answer, const QString &what)
{
    Json list = Json::array();
    if (answer.is_array()) {
        list = answer;
    } else if (answer.is_object()) {
        // "results" wins when both keys exist, and a null still counts as present: {"results":
        // null} throws here but gives an empty list in resultsOrList.
        const char *key = answer.contains("results") ? "results" : answer.contains("data") ? "data" : nullptr;
        if (!key)
            return Json::array();
        const Json &value = answer.at(key);
        if (!value.is_array())
            throw ModelError(QStringLiteral("The %1 answer's \"%2\" is not a list").arg(what, QLatin1String(key)));
        list = value;
    }
    // The whole list is checked before it is returned, so one bad entry fails the call and callers
    // get no partial list.
    for (const Json &entry : list) {
        if (!entry.is_object())
            throw ModelError(QStringLiteral("An entry of the %1 answer is not an object").arg(what));
    }
    return list;
}

void requireObject(const Json &answer, const QString &what)
{
    if (!answer.is_object())
        throw ModelError(QStringLiteral("The %1 answer is not an object").arg(what));
}

}  // namespace quorvel::list_rules
