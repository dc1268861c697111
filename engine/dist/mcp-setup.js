#!/usr/bin/env node
// Development entry of the client set-up script; the same source as mcp-setup.mjs.
import { main } from '../src/mcp-setup.js';

main();
