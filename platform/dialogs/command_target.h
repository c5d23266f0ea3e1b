#pragma once
// The one command path of the designer: a menu item, a toolbar button, a
// key and a context-menu entry all name a command by its menu id and reach
// the same target, which answers whether it can act now. Plain C++: the
// frame routes each id through its chain of targets (the active view
// first, then the document, then the frame) and asks the first that
// handles the id; enabled and checked states are never computed elsewhere.

namespace kz {

// CommandTarget: the commands one part of the designer carries out.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target carries out the command with this menu id.
    virtual bool handles(int /*id*/) const { return false; }
    // True when the command can act now (its menu item and button enabled).
    virtual bool canAct(int /*id*/) const { return false; }
    // True when the command shows checked (a mode or a shown window).
    virtual bool checked(int /*id*/) const { return false; }
    // True when the command's state differs across what it would act on
    // (a selection of bold and plain objects): shown neither on nor off.
    virtual bool mixed(int /*id*/) const { return false; }
    // Carries the command out; called only when canAct(id) answered true.
    virtual void act(int /*id*/) {}
};

// A target that handles nothing.
CommandTarget& noCommandTarget();

}  // namespace kz
