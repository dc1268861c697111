#!/usr/bin/env node
// Installed entry of the client set-up script.
import { main } from './src/mcp-setup.js';

main();
