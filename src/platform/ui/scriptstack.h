// The chain of live test scripts of one kind (message boxes, file dialogs): scripts are made on
// the stack and nest, and the innermost one alive answers. A script class derives from
// ScriptStack<itself>; current() is the one to ask, or none.
#pragma once

namespace qz::ui {

template <class Script>
class ScriptStack
{
public:
    ScriptStack(const ScriptStack&) = delete;
    ScriptStack& operator=(const ScriptStack&) = delete;

    static Script* current() { return static_cast<Script*>(s_current); }

protected:
    ScriptStack()
        : m_outer(s_current)
    {
        s_current = this;
    }

    ~ScriptStack()
    {
        // Scripts live on the stack, so the innermost one normally goes first; one that goes
        // out of turn is unlinked where it stands, so nothing ever reaches a script that is gone.
        if (s_current == this) {
            s_current = m_outer;
            return;
        }
        for (ScriptStack* s = s_current; s; s = s->m_outer) {
            if (s->m_outer == this) {
                s->m_outer = m_outer;
                return;
            }
        }
    }

private:
    ScriptStack* m_outer;
    static inline ScriptStack* s_current = nullptr;
};

} // namespace qz::ui
