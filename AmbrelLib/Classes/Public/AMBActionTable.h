#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "AMBInvokedUrlCommand.h"

class AMBPlugin;

/// A plugin class's actions by name: what the page may call. Each plugin
/// class builds its table once:
///
///     const AMBActionTable& Echo::actions() const
///     {
///         static const auto table = AMBActionTable::of<Echo>({ { "echo", &Echo::echo } });
///         return table;
///     }
class AMBActionTable {
public:
    using Action = std::function<void(AMBPlugin&, const AMBCommandRef&)>;

    template<typename Plugin>
    using Method = void (Plugin::*)(const AMBCommandRef&);

    template<typename Plugin>
    static AMBActionTable of(std::initializer_list<std::pair<const char*, Method<Plugin>>> methods,
        const AMBActionTable* inherited = nullptr)
    {
        AMBActionTable table;
        if (inherited)
            table.m_actions = inherited->m_actions;
        for (const auto& entry : methods) {
            auto method = entry.second;
            table.m_actions[entry.first] = [method](AMBPlugin& plugin, const AMBCommandRef& command) {
                (static_cast<Plugin&>(plugin).*method)(command);
            };
        }
        return table;
    }

    const Action* find(std::string_view name) const
    {
        auto it = m_actions.find(name);
        return it == m_actions.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Action, std::less<>> m_actions;
};
