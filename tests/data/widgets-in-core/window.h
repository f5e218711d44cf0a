/*
 * Forward-declares one class by name and pulls in no other header.
 */
#pragma once

class Window;
