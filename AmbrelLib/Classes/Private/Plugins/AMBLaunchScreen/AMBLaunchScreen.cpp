/*
 * Gives the page two actions, show and hide, which ask the controller to show or hide the launch
 * view. Both do nothing once the controller is gone.
 */
#include "AMBLaunchScreen.h"

#include "AMBViewController.h"

const AMBActionTable& AMBLaunchScreen::actions() const
{
    // The table is built once and shared by every instance.
    static const auto table = AMBActionTable::of<AMBLaunchScreen>({
        { "show", &AMBLaunchScreen::show },
        { "hide", &AMBLaunchScreen::hide },
    });
    return table;
}

void AMBLaunchScreen::show(const AMBCommandRef&)
{
    if (auto controller = viewController())
        controller->showLaunchScreen(true);
}

void AMBLaunchScreen::hide(const AMBCommandRef&)
{
    if (auto controller = viewController())
        controller->showLaunchScreen(false);
}
